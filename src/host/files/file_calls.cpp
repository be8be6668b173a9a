#include "host/files/file_calls.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals/signals.h"

namespace host {
namespace {

// Repeats a pread or pwrite (transfer(done) moves bytes from done on) until count bytes are
// moved, an error, or a call that moves nothing (the end of the file, or no room).
template <typename Transfer>
int TransferFully(std::size_t count, std::size_t& done, Transfer transfer) {
  done = 0;
  while (done < count) {
    const ssize_t moved = transfer(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return 0;
}

}  // namespace

int ReadFully(int fd, std::int64_t offset, void* data, std::size_t count, std::size_t& done) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  return TransferFully(count, done, [&](std::size_t from) {
    return ::pread(fd, bytes + from, count - from, static_cast<off_t>(offset + from));
  });
}

int WriteFully(int fd, std::int64_t offset, const void* data, std::size_t count,
               std::size_t& done) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return TransferFully(count, done, [&](std::size_t from) {
    return ::pwrite(fd, bytes + from, count - from, static_cast<off_t>(offset + from));
  });
}

int Fsync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int Fstat(int fd, struct stat& st) {
  return ::fstat(fd, &st) == 0 ? 0 : errno;
}

int OpenRetrying(const char* path, int flags, mode_t mode, UniqueFd& fd) {
  return OpenAtRetrying(AT_FDCWD, path, flags, fd, mode);
}

int OpenAtRetrying(int dir, const char* name, int flags, UniqueFd& fd, mode_t mode) {
  for (;;) {
    const int got = ::openat(dir, name, flags, mode);
    if (got >= 0) {
      fd.Reset(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int LockExclusive(int fd, std::chrono::milliseconds wait, const std::function<bool()>& waiting) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (bool told = false;; told = true) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (!told && waiting && waiting()) return EALREADY;
    if (EndAsked()) return ECANCELED;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    const struct timespec pause { 0, 10'000'000 };
    ::nanosleep(&pause, nullptr);
  }
}

std::string StepFailed(std::string_view step, int err) {
  return std::string(step) + ": " + std::strerror(err);
}

int Fail(std::string& why, std::string_view step, int err) {
  why = StepFailed(step, err);
  return err;
}

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string UserName(uid_t uid) {
  const passwd* user = ::getpwuid(uid);
  return user != nullptr ? user->pw_name : "user " + std::to_string(uid);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace host
