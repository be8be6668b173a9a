#include "host/scan/mapped_scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "host/signals/signals.h"
#include "patchfile/first_match.h"

namespace host {
namespace {

std::size_t PageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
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
  std::array<unsigned char, kCacheQueryMost / 4096> resident;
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
  // The place in the area whose address has offset's remainder modulo kLargeFolio.
  const std::size_t skew =
      (static_cast<std::size_t>(offset) - reinterpret_cast<std::uintptr_t>(area_)) &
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
  mapping_.Reset();
  ended_ = true;
  if (live_ != nullptr) *live_ = nullptr;
  live_ = nullptr;
}

bool MappedScan::Uncached(std::int64_t from, std::int64_t to) const {
  const auto most = static_cast<std::int64_t>(kCacheQueryMost);
  for (std::int64_t at = from; at < to; at += most) {
    if (!PageCacheHolds(fd_, at, static_cast<std::size_t>(std::min(to - at, most)))) return true;
  }
  return false;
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
  // Once part of the file proved missing, the rest is most likely missing too.
  if (!reads_from_disk_) reads_from_disk_ = Uncached(from, to);
  const auto use = reads_from_disk_ ? Mapping::Use::kLookRead : Mapping::Use::kLook;
  for (std::int64_t lo = from, next = 0; to - lo >= need; lo = next) {
    // The next window starts on a folio boundary where the window reaches past one, so that
    // each folio is mapped whole by one window.
    next = (lo + window) / folio * folio;
    if (next <= lo) next = lo + window;
    const std::int64_t hi = std::min(to, next + need - 1);
    if (!mapping_.Holds(lo, hi)) {
      const std::int64_t start = lo - lo % static_cast<std::int64_t>(page_);
      if (int err = mapping_.Map(fd_, start, static_cast<std::size_t>(hi - start), use)) {
        return err;
      }
    }
    const std::ptrdiff_t hit =
        GuardedFirstMatch(way_, mapping_.Begin(), mapping_.End(), mapping_.At(lo),
                          static_cast<std::size_t>(hi - lo), needle, len);
    if (hit == -2) {
      mapping_.Reset();  // the window is no use any more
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
