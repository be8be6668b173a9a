#include "host/scan/mapped_scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "host/signals/signals.h"
#include "patchfile/first_match.h"

namespace host {
namespace {

std::size_t PageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// The start of the piece of at most `piece` bytes that ends at `to` (> 0): a multiple of
// piece, so that every piece but the first is whole folios.
std::int64_t PieceBelow(std::int64_t to, std::int64_t piece) {
  return (to - 1) / piece * piece;
}

// Large folios: the kernel then reads the file in 2 MiB pieces where it can, several times
// faster than page by page when the file is not in the page cache. Only a hint.
void AskForLargeFolios(void* at, std::size_t length) {
#ifdef MADV_HUGEPAGE
  ::madvise(at, length, MADV_HUGEPAGE);
#else
  (void)at, (void)length;
#endif
}

// The lowest i, 0 <= i <= n - len, at which needle stands in data, or -1; -2 when looking
// at data faulted (a file that shrank under the mapping, a disk error).
std::ptrdiff_t GuardedFirstMatch(patchfile::MatchWay way, const std::uint8_t* mapped_begin,
                                 const std::uint8_t* mapped_end, const std::uint8_t* data,
                                 std::size_t n, const void* needle, std::size_t len) {
  struct Look {
    patchfile::MatchWay way;
    const std::uint8_t* data;
    std::size_t n;
    const void* needle;
    std::size_t len;
    std::ptrdiff_t result;
  } look{way, data, n, needle, len, -1};
  const bool looked = WithBusFaultsCaught(
      mapped_begin, mapped_end,
      [](void* context) {
        Look& l = *static_cast<Look*>(context);
        l.result = patchfile::FirstMatchBy(l.way, l.data, l.n,
                                           static_cast<const std::uint8_t*>(l.needle), l.len);
      },
      &look);
  return looked ? look.result : -2;
}

}  // namespace

// Brings the stretch below a backward scan's window into the page cache on threads of its
// own, while the scan looks at the window: a backward scan gets no read-ahead from the
// kernel, and waiting for each window in turn would cost several times the reading. The
// threads keep up to `ahead` bytes below the scan's lowest offset fetched, each taking the
// next piece down and fetching it from its start up (as the kernel's read-ahead serves best),
// so that several pieces are read at once: one reader keeps too few reads in flight to match
// cat's read-ahead. A part the page cache already holds is passed over. The threads take no
// signals, and the destructor stops and waits for them.
class FetchAhead {
 public:
  // Everything from fetched up to the scan is in the page cache already.
  FetchAhead(int fd, std::int64_t lowest, std::int64_t fetched, std::int64_t ahead,
             std::size_t piece)
      : fd_(fd),
        ahead_(ahead),
        piece_(static_cast<std::int64_t>(piece)),
        lowest_(lowest),
        fetched_(fetched) {
    const SignalsHeld every(SignalsHeld::Which::Every);  // the threads start with them held
    try {
      for (std::thread& t : threads_) t = std::thread([this] { Run(); });
    } catch (...) {
      // Fewer threads or none: the scan reads each window itself when it gets there.
    }
  }
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;
  ~FetchAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    moved_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  // The scan now looks at offsets from lowest on.
  void MovedTo(std::int64_t lowest) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lowest_ = std::min(lowest_, lowest);
    }
    moved_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      moved_.wait(
          lock, [this] { return stop_ || fetched_ > std::max<std::int64_t>(lowest_ - ahead_, 0); });
      if (stop_) return;
      // Claimed before it is fetched, so that the next thread takes the piece below.
      const std::int64_t to = fetched_;
      const std::int64_t from = PieceBelow(to, piece_);
      fetched_ = from;
      lock.unlock();
      // From the piece's start up, a few folios mapped at a time: what fetching maps stays
      // small beside the scan's window.
      for (std::int64_t at = from; at < to; at += kFetchStep) {
        const auto length = static_cast<std::size_t>(std::min(to - at, kFetchStep));
        if (!PageCacheHolds(fd_, at, length)) FetchIntoPageCache(fd_, at, length);
      }
      lock.lock();
    }
  }

  static constexpr std::int64_t kFetchStep = 4 * static_cast<std::int64_t>(kLargeFolio);

  const int fd_;
  const std::int64_t ahead_, piece_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::int64_t lowest_;   // the scan's lowest offset so far
  std::int64_t fetched_;  // everything from here up to the first window is being fetched
  bool stop_ = false;
  std::thread threads_[kScanFetchThreads];
};

namespace {

// The kernel's own count of the range's cached pages, a walk over its folios (Linux 6.5 on);
// nothing where it has no such call.
std::optional<bool> CountedCached(int fd, std::int64_t offset, std::size_t length,
                                  std::size_t page) {
#if defined(__linux__) && !defined(__alpha__)
  constexpr long kCachestat = 451;  // the same number on every architecture but alpha
  struct Range {
    std::uint64_t offset, length;
  } range{static_cast<std::uint64_t>(offset), length};
  struct Counts {
    std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
  } counts{};
  if (::syscall(kCachestat, fd, &range, &counts, 0) != 0) return std::nullopt;
  const auto first = static_cast<std::uint64_t>(offset) / page;
  const std::uint64_t end = (static_cast<std::uint64_t>(offset) + length + page - 1) / page;
  return counts.cached >= end - first;
#else
  (void)fd, (void)offset, (void)length, (void)page;
  return std::nullopt;
#endif
}

// mincore's page by page answer, through a mapping of the range that maps no page.
bool MincoreCached(int fd, std::int64_t offset, std::size_t length, std::size_t page) {
  std::array<unsigned char, kScanFetchAhead / 4096> resident;
  const std::size_t pages = (length + page - 1) / page;
  if (pages > resident.size()) return false;
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (at == MAP_FAILED) return false;
  const bool told = ::mincore(at, length, resident.data()) == 0;
  ::munmap(at, length);
  return told && std::all_of(resident.begin(), resident.begin() + pages,
                             [](unsigned char r) { return (r & 1) != 0; });
}

}  // namespace

bool PageCacheHolds(int fd, std::int64_t offset, std::size_t length, CacheQuery query) {
  if (length == 0) return true;
  const std::size_t page = PageSize();
  if (query == CacheQuery::kBest) {
    if (const std::optional<bool> counted = CountedCached(fd, offset, length, page)) {
      return *counted;
    }
  }
  return MincoreCached(fd, offset, length, page);
}

// A populate of one page a folio makes the kernel read that folio whole (with the large-folio
// hint, and the next one with it), and reports a short file as an error where a touch would
// fault; the mapping is placed so that each fault maps only the pages around it. Where that left
// pages out (no large folios, or a kernel before 5.14 without populate), the kernel is asked
// to read the rest in its own time, with nothing mapped.
void FetchIntoPageCache(int fd, std::int64_t offset, std::size_t length) {
  {
    Mapping mapping;
    if (mapping.Map(fd, offset, length, Mapping::Use::kFetch) == 0) {
      auto* const at = const_cast<std::uint8_t*>(mapping.Begin());
      const std::size_t page = PageSize();
      // The first folio may begin before offset; each next one a whole folio after it.
      for (std::size_t o = 0; o < length;
           o += kLargeFolio - (static_cast<std::size_t>(offset) + o) % kLargeFolio) {
        if (::madvise(at + o, page, MADV_POPULATE_READ) != 0) break;
      }
    }
  }
  if (!PageCacheHolds(fd, offset, length)) {
    ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                    POSIX_FADV_WILLNEED);
  }
}

Mapping::~Mapping() {
  Release();
}

int Mapping::Map(int fd, std::int64_t offset, std::size_t length, Use use) {
  Reset();
  const std::size_t needed = length + kLargeFolio;
  if (area_length_ < needed) {
    Release();
    void* area =
        ::mmap(nullptr, needed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return errno;
    area_ = static_cast<std::uint8_t*>(area);
    area_length_ = needed;
  }
  // The place in the area whose address has offset's remainder modulo kLargeFolio, or one
  // page past it.
  const std::size_t off_by = use == Use::kFetch ? PageSize() : 0;
  const std::size_t skew =
      (static_cast<std::size_t>(offset) + off_by - reinterpret_cast<std::uintptr_t>(area_)) &
      (kLargeFolio - 1);
  void* at = ::mmap(area_ + skew, length, PROT_READ, MAP_SHARED | MAP_FIXED, fd,
                    static_cast<off_t>(offset));
  if (at == MAP_FAILED) {
    const int error = errno;
    Release();  // what the failed call left of the area is not ours to map over any more
    return error;
  }
  if (use != Use::kLook) AskForLargeFolios(at, length);
  data_ = static_cast<const std::uint8_t*>(at);
  offset_ = offset;
  length_ = length;
  return 0;
}

void Mapping::Reset() {
  if (data_ != nullptr) {
    // Back to reserved address space, in one call that also lets the file's pages go.
    void* again = ::mmap(const_cast<std::uint8_t*>(data_), length_, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (again == MAP_FAILED) Release();
  }
  data_ = nullptr;
  offset_ = 0;
  length_ = 0;
}

void Mapping::Release() {
  if (area_ != nullptr) ::munmap(area_, area_length_);
  area_ = nullptr;
  area_length_ = 0;
  data_ = nullptr;
  offset_ = 0;
  length_ = 0;
}

MappedScan::MappedScan(int fd, std::size_t window, MappedScan*& live)
    : fd_(fd),
      page_(PageSize()),
      window_((std::max<std::size_t>(window, 1) + page_ - 1) / page_ * page_),
      live_(&live),
      way_(patchfile::BestMatchWay()) {
  live = this;
}

MappedScan::~MappedScan() {
  End();
}

void MappedScan::End() {
  LetGo();
  ended_ = true;
  if (live_ != nullptr) *live_ = nullptr;
  live_ = nullptr;
}

void MappedScan::LetGo() {
  fetch_.reset();
  mapping_.Reset();
}

// The stretch below is checked as the window moves down towards it, each part once; only the
// first part the page cache lacks starts the fetching ahead, from the top of that part.
void MappedScan::LookAhead(std::int64_t start) {
  if (fetch_) {
    fetch_->MovedTo(start);
    return;
  }
  if (cached_from_ < 0 || start < cached_from_) cached_from_ = start;
  const std::int64_t bottom = std::max<std::int64_t>(start - kScanFetchAhead, 0);
  while (cached_from_ > bottom) {
    const std::int64_t from = PieceBelow(cached_from_, kScanFetchAhead);
    if (!PageCacheHolds(fd_, from, static_cast<std::size_t>(cached_from_ - from))) {
      fetch_ =
          std::make_unique<FetchAhead>(fd_, start, cached_from_, kScanFetchAhead, kScanFetchPiece);
      return;
    }
    cached_from_ = from;
  }
}

int MappedScan::FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                          std::int64_t& at) {
  at = -1;
  if (ended_) return EBADF;
  if (from < 0) return EINVAL;
  if (len == 0) return 0;
  const auto window = static_cast<std::int64_t>(window_);
  const auto need = static_cast<std::int64_t>(len);
  const auto folio = static_cast<std::int64_t>(kLargeFolio);
  for (std::int64_t lo = from, next = 0; to - lo >= need; lo = next) {
    // The next window starts on a folio boundary where the window reaches past one, so that
    // each folio is mapped whole by one window.
    next = (lo + window) / folio * folio;
    if (next <= lo) next = lo + window;
    const std::int64_t hi = std::min(to, next + need - 1);
    if (!mapping_.Holds(lo, hi)) {
      const std::int64_t start = lo - lo % static_cast<std::int64_t>(page_);
      LookAhead(start);
      const auto use = FetchesAhead() ? Mapping::Use::kLookRead : Mapping::Use::kLook;
      if (int err = mapping_.Map(fd_, start, static_cast<std::size_t>(hi - start), use)) {
        return err;
      }
    }
    const std::ptrdiff_t hit =
        GuardedFirstMatch(way_, mapping_.Begin(), mapping_.End(), mapping_.At(lo),
                          static_cast<std::size_t>(hi - lo), needle, len);
    if (hit == -2) {
      LetGo();  // the window is no use any more
      return EIO;
    }
    if (hit >= 0) {
      at = lo + hit;
      return 0;
    }
  }
  return 0;
}

}  // namespace host
