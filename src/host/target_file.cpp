#include "host/target_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <string.h>  // memmem
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/file_calls.h"
#include "host/file_metadata.h"
#include "host/replacement_copy.h"
#include "host/signals.h"
#include "host/unique_fd.h"

namespace host {
namespace {

// ---- The replacement of a running program's file ---------------------------------------

int CopyAll(int from, int to, std::int64_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (std::int64_t offset = 0; offset < size;) {
    std::size_t got = 0;
    if (int err = ReadFully(from, offset, buffer.data(), buffer.size(), got)) return err;
    if (got == 0) break;  // the file shrank meanwhile: the copy ends where it ends
    std::size_t put = 0;
    if (int err = WriteFully(to, offset, buffer.data(), got, put)) return err;
    if (put < got) return ENOSPC;
    offset += static_cast<std::int64_t>(got);
  }
  return 0;
}

// ---- Bulk access: a mapped window, the fetching ahead, faults on a shrunk file -----------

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

// A read-only shared mapping of [offset, offset + length) of a file; offset is page-aligned.
// Mapped pages are the page cache's own, not heap memory.
class Mapping {
 public:
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { Reset(); }

  int Map(int fd, std::int64_t offset, std::size_t length) {
    Reset();
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (at == MAP_FAILED) return errno;
    AskForLargeFolios(at, length);
    data_ = static_cast<const std::uint8_t*>(at);
    offset_ = offset;
    length_ = length;
    return 0;
  }
  void Reset() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), length_);
    data_ = nullptr;
    offset_ = 0;
    length_ = 0;
  }
  bool Holds(std::int64_t from, std::int64_t to) const {
    return data_ != nullptr && from >= offset_ &&
           to <= offset_ + static_cast<std::int64_t>(length_);
  }
  const std::uint8_t* At(std::int64_t offset) const {
    return data_ + static_cast<std::size_t>(offset - offset_);
  }
  const std::uint8_t* Begin() const { return data_; }
  const std::uint8_t* End() const { return data_ + length_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::int64_t offset_ = 0;
  std::size_t length_ = 0;
};

// Brings the stretch below a backward scan's window into the page cache on a thread of its
// own, while the scan looks at the window: a backward scan gets no read-ahead from the
// kernel, and waiting for each window in turn would cost several times the reading. The
// thread keeps up to `ahead` bytes below the scan's lowest offset fetched, a piece at a time,
// by asking the kernel to populate a mapping of its own (a populate reports a short file as
// an error, it never faults). It takes no signals, and the destructor stops and waits for it.
class FetchAhead {
 public:
  FetchAhead(int fd, std::int64_t lowest, std::int64_t ahead, std::size_t piece)
      : fd_(fd),
        ahead_(ahead),
        piece_(static_cast<std::int64_t>(piece)),
        lowest_(lowest),
        fetched_(lowest) {
    const SignalsHeld every(SignalsHeld::Which::Every);  // the thread starts with them held
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      // No thread: the scan reads each window itself when it gets there.
    }
  }
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;
  ~FetchAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    moved_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // The scan now looks at offsets from lowest on.
  void MovedTo(std::int64_t lowest) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lowest_ = std::min(lowest_, lowest);
    }
    moved_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      moved_.wait(
          lock, [this] { return stop_ || fetched_ > std::max<std::int64_t>(lowest_ - ahead_, 0); });
      if (stop_) return;
      const std::int64_t to = fetched_;
      const std::int64_t from = std::max<std::int64_t>(to - piece_, 0);
      lock.unlock();
      Populate(from, static_cast<std::size_t>(to - from));
      lock.lock();
      fetched_ = from;
    }
  }

  void Populate(std::int64_t offset, std::size_t length) {
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (at == MAP_FAILED) return;
    AskForLargeFolios(at, length);
    if (::madvise(at, length, MADV_POPULATE_READ) != 0 && errno == EINVAL) {
      // A kernel before 5.14: ask for the pages the older way.
      ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                      POSIX_FADV_WILLNEED);
    }
    ::munmap(at, length);
  }

  const int fd_;
  const std::int64_t ahead_, piece_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::int64_t lowest_;   // the scan's lowest offset so far
  std::int64_t fetched_;  // everything from here up to the first window is fetched
  bool stop_ = false;
  std::thread thread_;
};

// The lowest i, 0 <= i <= n - len, at which needle stands in data, or -1; -2 when looking
// at data faulted (a file that shrank under the mapping, a disk error).
std::ptrdiff_t GuardedFirstMatch(const std::uint8_t* mapped_begin, const std::uint8_t* mapped_end,
                                 const std::uint8_t* data, std::size_t n, const void* needle,
                                 std::size_t len) {
  struct Look {
    const std::uint8_t* data;
    std::size_t n;
    const void* needle;
    std::size_t len;
    std::ptrdiff_t result;
  } look{data, n, needle, len, -1};
  const bool looked = WithBusFaultsCaught(
      mapped_begin, mapped_end,
      [](void* context) {
        Look& l = *static_cast<Look*>(context);
        const void* hit = ::memmem(l.data, l.n, l.needle, l.len);
        l.result = hit == nullptr ? -1 : static_cast<const std::uint8_t*>(hit) - l.data;
      },
      &look);
  return looked ? look.result : -2;
}

// ---- The open file ------------------------------------------------------------------------

// O_NONBLOCK: should the name have become a FIFO or a device meanwhile, the open returns.
constexpr int kOpenFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// Reads and writes of a regular file then block as usual.
int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

class PosixTargetFile : public patchfile::TargetFile {
 public:
  PosixTargetFile(UniqueFd fd, std::string path, const OpenOptions& options)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        lock_wait_(options.lock_wait),
        page_(PageSize()),
        scan_window_((std::max<std::size_t>(options.scan_window, 1) + page_ - 1) / page_ * page_) {}

  ~PosixTargetFile() override { EndUpdate(); }

  int Size(std::int64_t& size) override {
    struct stat st {};
    if (int err = Fstat(fd_.Get(), st)) return err;
    size = static_cast<std::int64_t>(st.st_size);
    return 0;
  }

  int ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) override {
    return ReadFully(fd_.Get(), offset, data, count, done);
  }

  int WriteAt(std::int64_t offset, const void* data, std::size_t count,
              std::size_t& done) override {
    done = 0;
    if (update_ == Update::None) {  // a write of its own is an update of its own
      if (int err = BeginUpdate()) return err;
      const int result = WriteAt(offset, data, count, done);
      EndUpdate();
      return result;
    }
    refusal_.clear();
    switch (update_) {
      case Update::InPlace:
        return WriteKeepingPrivileges(write_fd_.Get(), offset, data, count, done);
      case Update::Replace:
        return Replace(offset, data, count, done);
      case Update::Replaced:  // the copy that took the file's place, which no program runs
        return WriteKeepingPrivileges(fd_.Get(), offset, data, count, done);
      case Update::None:
        break;
    }
    return EBADF;
  }

  int Sync() override { return Fsync(update_ == Update::InPlace ? write_fd_.Get() : fd_.Get()); }

  // The file is opened for writing again, and it must be the file that was read. A program
  // started from it meanwhile (ETXTBSY) makes this update a replacement. The lock is flock's,
  // not fcntl's: both belong to the open file description, but fcntl's write lock needs a
  // descriptor open for writing, which a running program's file cannot have.
  int BeginUpdate() override {
    refusal_.clear();
    if (update_ != Update::None) return 0;
    EndScan();
    if (!fd_.Valid()) return EBADF;
    UniqueFd writable;
    int err = OpenRetrying(path_.c_str(), O_RDWR | kOpenFlags, 0, writable);
    const bool running = err == ETXTBSY;
    if (running) {
      err = 0;
    } else if (err == 0) {
      err = CheckSameFile(writable.Get());
      if (err == 0) err = ClearNonBlocking(writable.Get());
    } else if (err == EPERM) {
      refusal_ = FrozenRefusal(fd_.Get(), false);
    }
    if (err != 0) return err;
    const int lock_fd = running ? fd_.Get() : writable.Get();
    if (int lock_err = LockExclusive(lock_fd, lock_wait_)) {
      if (lock_err == EWOULDBLOCK) refusal_ = LockWaitRefusal();
      return lock_err;
    }
    // Whoever held the lock may have put another file in its place meanwhile.
    err = CheckStillAtName();
    if (err == 0 && !running) err = metadata_.ReadPrivileges(fd_.Get(), refusal_);
    if (err != 0) {
      ::flock(lock_fd, LOCK_UN);
      return err;
    }
    write_fd_ = std::move(writable);
    update_ = running ? Update::Replace : Update::InPlace;
    return 0;
  }

  void EndUpdate() override {
    if (update_ == Update::Replace) ::flock(fd_.Get(), LOCK_UN);
    write_fd_.Reset();  // in place: the lock goes with the descriptor
    replaced_.Reset();  // replaced: the old file, and the lock with it
    update_ = Update::None;
  }

  std::string LastRefusal() const override { return refusal_; }

  int GetModTime(patchfile::FileTime& time) override {
    struct stat st {};
    if (int err = Fstat(fd_.Get(), st)) return err;
    time = patchfile::FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                               static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
    return 0;
  }

  int SetModTime(const patchfile::FileTime& time) override {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = time.nanoseconds;
    return ::futimens(fd_.Get(), times) == 0 ? 0 : errno;
  }

  std::size_t ScanWindow() const override { return scan_window_; }

  // Looks at the bytes in windows of at most scan_window_ (plus the needle's overlap less
  // one), each mapped from the page its start lies in. Meanwhile the stretch below the
  // lowest window so far is fetched ahead, where a backward scan goes next.
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override {
    at = -1;
    if (!fd_.Valid()) return EBADF;
    if (from < 0) return EINVAL;
    if (len == 0) return 0;
    const auto window = static_cast<std::int64_t>(scan_window_);
    const auto need = static_cast<std::int64_t>(len);
    for (std::int64_t lo = from; to - lo >= need; lo += window) {
      const std::int64_t hi = std::min(to, lo + window + need - 1);
      if (!mapping_.Holds(lo, hi)) {
        const std::int64_t start = lo - lo % static_cast<std::int64_t>(page_);
        if (int err = mapping_.Map(fd_.Get(), start, static_cast<std::size_t>(hi - start))) {
          return err;
        }
        if (fetch_) {
          fetch_->MovedTo(start);
        } else if (start > 0) {
          fetch_ = std::make_unique<FetchAhead>(fd_.Get(), start, kScanFetchAhead, kScanFetchPiece);
        }
      }
      const std::ptrdiff_t hit =
          GuardedFirstMatch(mapping_.Begin(), mapping_.End(), mapping_.At(lo),
                            static_cast<std::size_t>(hi - lo), needle, len);
      if (hit == -2) {
        EndScan();  // the window is no use any more
        return EIO;
      }
      if (hit >= 0) {
        at = lo + hit;
        return 0;
      }
    }
    return 0;
  }

  void EndScan() override {
    fetch_.reset();
    mapping_.Reset();
  }

  int Close() override {
    EndScan();
    EndUpdate();
    if (!fd_.Valid()) return EBADF;
    // Linux releases the descriptor even when close reports EINTR; retrying could close
    // another thread's new file.
    if (::close(fd_.Release()) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  // Writes a complete copy of the file with the new bytes beside it, carrying everything the
  // file has besides its bytes, and renames it over the target. On any failure the target is
  // untouched and the copy is gone. Afterwards this object holds the copy, open for writing,
  // which no program runs: later writes of the update go to it in place.
  int Replace(std::int64_t offset, const void* data, std::size_t count, std::size_t& done) {
    done = 0;
    // Through a symbolic link the file to replace is the one it leads to, not the link.
    char* real = ::realpath(path_.c_str(), nullptr);
    if (real == nullptr) return errno;
    const std::string real_path(real);
    ::free(real);
    if (int err = CheckStillOneFile(real_path)) return err;
    if (int err = CheckNotFrozen(real_path)) return err;
    FileMetadata metadata;
    if (int err = metadata.Read(fd_.Get(), refusal_)) return err;

    ReplacementCopy copy;
    if (int err = copy.Create(real_path, refusal_)) return err;
    if (int err = metadata.RemoveOthersFrom(copy.Fd(), refusal_)) return err;
    if (int err = metadata.GiveOwnerTo(copy.Fd(), refusal_)) return err;
    if (int err = CopyAll(fd_.Get(), copy.Fd(), metadata.Stat().st_size)) return err;
    std::size_t put = 0;
    if (int err = WriteFully(copy.Fd(), offset, data, count, put)) return err;
    if (put < count) return 0;  // short: nothing replaced, done stays 0
    if (int err = Fsync(copy.Fd())) return err;
    // Set-id bits and the capability only now, on contents that are complete and on disk.
    if (int err = metadata.GiveTheRestTo(copy.Fd(), refusal_)) return err;
    if (int err = Fsync(copy.Fd())) return err;
    if (int err = CheckStillOneFile(real_path)) return err;
    if (int err = copy.TakePlaceOf(refusal_)) return err;

    replaced_ = std::exchange(fd_, copy.Release());
    path_ = real_path;
    metadata_ = std::move(metadata);
    update_ = Update::Replaced;
    done = count;
    // The rename itself must reach the disk before success is reported.
    return SyncDirectoryOf(real_path);
  }

  // A write in place: whatever it clears (set-id bits, the capability) is put back after it,
  // and it is not made at all when that could not be done.
  int WriteKeepingPrivileges(int fd, std::int64_t offset, const void* data, std::size_t count,
                             std::size_t& done) {
    if (int err = metadata_.CheckRestorable(fd, refusal_)) return err;
    const int result = WriteFully(fd, offset, data, count, done);
    if (done == 0) return result;
    const int restored = metadata_.RestoreTo(fd, refusal_);
    return result != 0 ? result : restored;
  }

  // The name still leads to the file that was read, and the file has no other name: its
  // replacement would leave the others with the old bytes.
  int CheckStillOneFile(const std::string& real_path) {
    struct stat now {};
    if (::lstat(real_path.c_str(), &now) != 0) return errno;
    if (int err = CheckSame(now)) return err;
    if (now.st_nlink > 1) {
      const auto others = static_cast<unsigned long>(now.st_nlink - 1);
      refusal_ = "The file has " + std::to_string(others) + " other hard link" +
                 (others == 1 ? "" : "s") + ", which a replacement would split";
      return EMLINK;
    }
    return 0;
  }

  // Neither the file nor its folder may be changed (immutable, append-only): a replacement
  // would fail at the rename, or leave its copy behind in a folder that keeps every name.
  int CheckNotFrozen(const std::string& real_path) {
    refusal_ = FrozenRefusal(fd_.Get(), false);
    if (refusal_.empty()) {
      UniqueFd dir;
      if (int err = OpenRetrying(DirectoryOf(real_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                                 0, dir)) {
        return err;
      }
      refusal_ = FrozenRefusal(dir.Get(), true);
    }
    return refusal_.empty() ? 0 : EPERM;
  }

  // The file at the name is the user's file. One renamed over it, or a name removed, since the
  // open: the write would land in a file nobody sees any more, so it is refused.
  int CheckStillAtName() {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) return errno;
    return CheckSame(now);
  }

  // The file opened as fd is the one that was read.
  int CheckSameFile(int fd) {
    struct stat st {};
    if (int err = Fstat(fd, st)) return err;
    return CheckSame(st);
  }

  int CheckSame(const struct stat& other) {
    struct stat opened {};
    if (int err = Fstat(fd_.Get(), opened)) return err;
    if (SameFile(other, opened)) return 0;
    refusal_ = "Another file stands at the name since the file was read";
    return ESTALE;
  }

  std::string LockWaitRefusal() const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(lock_wait_).count();
    return "Another run kept the file locked for " +
           (seconds >= 1 ? std::to_string(seconds) + " seconds"
                         : std::to_string(lock_wait_.count()) + " ms");
  }

  // What an update writes to: nothing yet; the file itself, opened for writing again; a
  // copy that is to replace it (a running program's file); that copy once it has.
  enum class Update { None, InPlace, Replace, Replaced };

  UniqueFd fd_;  // the file as read, held read-only; after a replacement, the copy
  std::string path_;
  std::chrono::milliseconds lock_wait_;
  Update update_ = Update::None;
  UniqueFd write_fd_;      // in place: the file opened for writing, holding the lock
  UniqueFd replaced_;      // replaced: the file as read, holding the lock until the update ends
  FileMetadata metadata_;  // the file's, to put back what a write clears
  std::string refusal_;
  std::size_t page_;
  std::size_t scan_window_;
  // Declared after fd_: they go first, while the descriptor is still open.
  Mapping mapping_;
  std::unique_ptr<FetchAhead> fetch_;
};

// ---- Files of the kernel's own file systems ------------------------------------------------

// The place a user knows the file system by, when it is one of the kernel's own: /proc, or
// /sys and those mounted beneath it. Their files pass for regular files, but writing one acts
// on the kernel (/proc/sys/vm/drop_caches) or on the hardware.
const char* KernelPlaceOf(const struct statfs& fs) {
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
      return "/proc";
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
      return "/sys";
    default:
      return nullptr;
  }
}

// EPERM with its reason for a file on such a file system; statfs_result is the call's.
int RefuseKernelFiles(int statfs_result, const struct statfs& fs, std::string* refusal) {
  if (statfs_result != 0) return errno;
  const char* place = KernelPlaceOf(fs);
  if (place == nullptr) return 0;
  if (refusal != nullptr) {
    *refusal = std::string("The file is on ") + place +
               ", which holds the kernel's own state, not files to patch";
  }
  return EPERM;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::unique_ptr<patchfile::TargetFile>& file,
                    const OpenOptions& options, std::string* refusal) {
  file.reset();
  // Refuse what is plainly no regular file before opening it: opening a device can act.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  struct statfs fs {};
  if (int err = RefuseKernelFiles(::statfs(path.c_str(), &fs), fs, refusal)) return err;

  // Opened for writing only to learn that it may be written, so that a refusal comes before
  // the screen; then held read-only, since a program cannot be started from a file that is
  // open for writing ("Text file busy"). The write-back opens it for writing again.
  UniqueFd probe;
  int err = OpenRetrying(path.c_str(), O_RDWR | kOpenFlags, 0, probe);
  if (err == ETXTBSY) {  // a running program: the kernel lets nobody write its image
    // Its write-back puts a new file in its place, so the directory must take one; better
    // to learn that now than after the user's edit.
    if (::access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) return errno;
    err = 0;
  }
  if (err != 0) return err;
  UniqueFd fd;
  if (int ro_err = OpenRetrying(path.c_str(), O_RDONLY | kOpenFlags, 0, fd)) return ro_err;
  if (int stat_err = Fstat(fd.Get(), st)) return stat_err;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (probe.Valid()) {
    struct stat probed {};
    if (int stat_err = Fstat(probe.Get(), probed)) return stat_err;
    if (!SameFile(probed, st)) return ESTALE;  // the name changed hands between the opens
    probe.Reset();
  }
  if (int kernel_err = RefuseKernelFiles(::fstatfs(fd.Get(), &fs), fs, refusal)) return kernel_err;
  if (int flags_err = ClearNonBlocking(fd.Get())) return flags_err;
  file = std::make_unique<PosixTargetFile>(std::move(fd), path, options);
  return 0;
}

int PosixTargetOpener::Open(std::string_view dos_name,
                            std::unique_ptr<patchfile::TargetFile>& file) {
  file.reset();
  refusal_.clear();
  std::string path;
  if (int err = ResolveDosName(dos_name, path)) return err;
  return OpenRegularFile(path, file, {}, &refusal_);
}

}  // namespace host
