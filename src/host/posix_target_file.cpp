#include "host/posix_target_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_calls.h"

namespace host {

PosixTargetFile::~PosixTargetFile() {
  EndScan();
  EndUpdate();
}

int PosixTargetFile::Size(std::int64_t& size) {
  struct stat st {};
  if (int err = Fstat(fd_.Get(), st)) return err;
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

int PosixTargetFile::ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) {
  return ReadFully(fd_.Get(), offset, data, count, done);
}

int PosixTargetFile::WriteAt(std::int64_t offset, const void* data, std::size_t count,
                             std::size_t& done) {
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

int PosixTargetFile::Sync() {
  return Fsync(update_ == Update::InPlace ? write_fd_.Get() : fd_.Get());
}

int PosixTargetFile::BeginUpdate() {
  refusal_.clear();
  if (update_ != Update::None) return 0;
  EndScan();
  if (!fd_.Valid() || !writable_) return EBADF;
  UniqueFd writable;
  int err = OpenRetrying(path_.c_str(), O_RDWR | kTargetOpenFlags, 0, writable);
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

void PosixTargetFile::EndUpdate() {
  if (update_ == Update::Replace) ::flock(fd_.Get(), LOCK_UN);
  write_fd_.Reset();  // in place: the lock goes with the descriptor
  replaced_.Reset();  // replaced: the old file, and the lock with it
  update_ = Update::None;
}

int PosixTargetFile::GetModTime(patchfile::FileTime& time) {
  struct stat st {};
  if (int err = Fstat(fd_.Get(), st)) return err;
  time = patchfile::FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                             static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
  return 0;
}

int PosixTargetFile::SetModTime(const patchfile::FileTime& time) {
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  // Must be 0 to 999999999; futimens refuses other values, apart from its special ones, with
  // EINVAL.
  times[1].tv_nsec = time.nanoseconds;
  return ::futimens(fd_.Get(), times) == 0 ? 0 : errno;
}

std::unique_ptr<patchfile::FileScan> PosixTargetFile::StartScan() {
  if (!fd_.Valid()) return nullptr;
  EndScan();  // one scan at a time
  // scan_ goes in by reference: the scan enters itself there, while ownership passes to the
  // caller.
  return std::make_unique<MappedScan>(fd_.Get(), scan_window_, scan_);
}

void PosixTargetFile::EndScan() {
  if (scan_ != nullptr) scan_->End();
}

int PosixTargetFile::Close() {
  EndScan();
  EndUpdate();
  if (!fd_.Valid()) return EBADF;
  // Linux releases the descriptor even when close reports EINTR; retrying could close
  // another thread's new file.
  if (::close(fd_.Release()) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixTargetFile::WriteKeepingPrivileges(int fd, std::int64_t offset, const void* data,
                                            std::size_t count, std::size_t& done) {
  if (int err = metadata_.CheckRestorable(fd, refusal_)) return err;
  const int result = WriteFully(fd, offset, data, count, done);
  if (done == 0) return result;
  const int restored = metadata_.RestoreTo(fd, refusal_);
  return result != 0 ? result : restored;
}

int PosixTargetFile::CheckStillAtName() {
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0) return errno;
  return CheckSame(now);
}

int PosixTargetFile::CheckSameFile(int fd) {
  struct stat st {};
  if (int err = Fstat(fd, st)) return err;
  return CheckSame(st);
}

int PosixTargetFile::CheckSame(const struct stat& other) {
  struct stat opened {};
  if (int err = Fstat(fd_.Get(), opened)) return err;
  if (SameFile(other, opened)) return 0;
  refusal_ = "Another file stands at the name since the file was read";
  return ESTALE;
}

std::string PosixTargetFile::LockWaitRefusal() const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(lock_wait_).count();
  return "Another run kept the file locked for " +
         (seconds >= 1 ? std::to_string(seconds) + " seconds"
                       : std::to_string(lock_wait_.count()) + " ms");
}

}  // namespace host
