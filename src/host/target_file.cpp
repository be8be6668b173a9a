#include "host/target_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/unique_fd.h"

namespace host {
namespace {

// ---- Plain calls with EINTR retried ----------------------------------------------------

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
  for (;;) {
    const int got = ::open(path, flags, mode);
    if (got >= 0) {
      fd.Reset(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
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

// ---- The replacement of a running program's file ---------------------------------------

// A file created beside the target; removed again unless it was renamed over the target.
class TempFile {
 public:
  int Create(const std::string& target_path) {
    const auto slash = target_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target_path.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? target_path : target_path.substr(slash + 1);
    std::string name = dir + "." + base + ".huepatch-XXXXXX";
    const int got = ::mkostemp(name.data(), O_CLOEXEC);
    if (got < 0) return errno;
    fd_.Reset(got);
    path_ = std::move(name);
    return 0;
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }
  // After the rename the name is the target's: nothing to remove any more.
  UniqueFd Commit() {
    path_.clear();
    return std::move(fd_);
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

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

// ---- The open file ------------------------------------------------------------------------

class PosixTargetFile : public TargetFile {
 public:
  PosixTargetFile(UniqueFd fd, std::string path, bool replace_on_write)
      : fd_(std::move(fd)), path_(std::move(path)), replace_on_write_(replace_on_write) {}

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
    if (replace_on_write_) return Replace(offset, data, count, done);
    return WriteFully(fd_.Get(), offset, data, count, done);
  }

  int Sync() override { return Fsync(fd_.Get()); }

  int GetModTime(FileTime& time) override {
    struct stat st {};
    if (int err = Fstat(fd_.Get(), st)) return err;
    time = FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                    static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
    return 0;
  }

  int SetModTime(const FileTime& time) override {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = time.nanoseconds;
    return ::futimens(fd_.Get(), times) == 0 ? 0 : errno;
  }

  int Close() override {
    if (!fd_.Valid()) return EBADF;
    // Linux releases the descriptor even when close reports EINTR; retrying could close
    // another thread's new file.
    if (::close(fd_.Release()) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  // Writes a complete copy of the file with the new bytes beside it and renames it over the
  // target. On any failure the target is untouched and the copy is gone. Afterwards this
  // object holds the new file, opened for writing, which no program runs: later writes go
  // in place.
  int Replace(std::int64_t offset, const void* data, std::size_t count, std::size_t& done) {
    done = 0;
    struct stat st {};
    if (int err = Fstat(fd_.Get(), st)) return err;
    // Through a symbolic link the file to replace is the one it leads to, not the link.
    char* real = ::realpath(path_.c_str(), nullptr);
    if (real == nullptr) return errno;
    const std::string real_path(real);
    ::free(real);
    if (int err = CheckStillTarget(real_path, st)) return err;

    TempFile temp;
    if (int err = temp.Create(real_path)) return err;
    if (::fchown(temp.Fd(), st.st_uid, st.st_gid) != 0) return errno;  // never a new owner
    if (::fchmod(temp.Fd(), st.st_mode & 07777) != 0)
      return errno;  // after chown: it clears set-id bits
    if (int err = CopyAll(fd_.Get(), temp.Fd(), static_cast<std::int64_t>(st.st_size))) return err;
    std::size_t put = 0;
    if (int err = WriteFully(temp.Fd(), offset, data, count, put)) return err;
    if (put < count) return 0;  // short: nothing replaced, done stays 0
    if (int err = Fsync(temp.Fd())) return err;
    if (int err = CheckStillTarget(real_path, st)) return err;
    if (::rename(temp.Path().c_str(), real_path.c_str()) != 0) return errno;
    fd_ = temp.Commit();
    path_ = real_path;
    replace_on_write_ = false;
    done = count;
    // The rename itself must reach the disk before success is reported.
    UniqueFd dir;
    if (int err = OpenRetrying(DirectoryOf(real_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                               0, dir)) {
      return err;
    }
    return Fsync(dir.Get());
  }

  // The name must still lead to the file that was opened, or the copy would replace another.
  static int CheckStillTarget(const std::string& real_path, const struct stat& opened) {
    struct stat now {};
    if (::lstat(real_path.c_str(), &now) != 0) return errno;
    return SameFile(now, opened) ? 0 : ESTALE;
  }

  UniqueFd fd_;
  std::string path_;
  bool replace_on_write_;
};

}  // namespace

int OpenRegularFile(const std::string& path, std::unique_ptr<TargetFile>& file) {
  file.reset();
  // Refuse what is plainly no regular file before opening it: opening a device can act.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;

  // O_NONBLOCK: should the name have become a FIFO or a device meanwhile, the open returns.
  constexpr int kFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd;
  bool replace_on_write = false;
  int err = OpenRetrying(path.c_str(), O_RDWR | kFlags, 0, fd);
  if (err == ETXTBSY) {  // a running program: the kernel lets nobody write its image
    // Each write puts a new file in its place, so the directory must take one; better to
    // learn that now than after the user's edit.
    if (::access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) return errno;
    err = OpenRetrying(path.c_str(), O_RDONLY | kFlags, 0, fd);
    replace_on_write = true;
  }
  if (err != 0) return err;
  if (int stat_err = Fstat(fd.Get(), st)) return stat_err;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  file = std::make_unique<PosixTargetFile>(std::move(fd), path, replace_on_write);
  return 0;
}

int PosixTargetOpener::Open(std::string_view dos_name, std::unique_ptr<TargetFile>& file) {
  file.reset();
  std::string path;
  if (int err = ResolveDosName(dos_name, path)) return err;
  return OpenRegularFile(path, file);
}

}  // namespace host
