#include "host/update/lock_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/unique_fd.h"

namespace host {
namespace {

// C streams and readlink, not iostreams or std::filesystem: those bring the C++ library's
// locale constructors into every start of the tool.
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenToRead(const std::string& path) {
  return File(std::fopen(path.c_str(), "re"), &std::fclose);
}

// The pid of the process /proc/locks names for a FLOCK lock on the file (dev, inode); 0 if none.
long HolderPid(const struct stat& st) {
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%lu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  const File locks = OpenToRead("/proc/locks");
  if (!locks) return 0;
  // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": number, kind, advisory, access, pid, file.
  char line[512];
  while (std::fgets(line, sizeof line, locks.get()) != nullptr) {
    char kind[32], file[64];
    long pid = 0;
    if (std::sscanf(line, "%*s %31s %*s %*s %ld %63s", kind, &pid, file) != 3) continue;
    if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(file, key) == 0 && pid > 0) return pid;
  }
  return 0;
}

// Whether process pid still has the file open. /proc/locks names the process that took the
// lock, which may have died since and left the lock to a child that inherited it (flock(1)'s
// command), its number free for another. Where its descriptors may not be looked at (another
// user's process) it is taken at its word while it lives.
bool HoldsTheFile(long pid, const struct stat& st) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const UniqueDir dir(::opendir(fds.c_str()));
  if (!dir) return errno == EACCES;
  while (const dirent* entry = ::readdir(dir.get())) {
    struct stat open_file {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &open_file, 0) == 0 &&
        open_file.st_dev == st.st_dev && open_file.st_ino == st.st_ino) {
      return true;
    }
  }
  return false;
}

std::string ProgramOf(long pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char exe[4096];
  const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof exe) {
    const std::string path(exe, static_cast<std::size_t>(n));
    return path.substr(path.rfind('/') + 1);
  }
  const File comm = OpenToRead(proc + "/comm");
  char name[64] = "";
  if (!comm || std::fgets(name, sizeof name, comm.get()) == nullptr) return {};
  name[std::strcspn(name, "\n")] = '\0';
  return name;
}

// Whether the description open as fd holds an exclusive flock: "lock:\t1: FLOCK  ADVISORY
// WRITE 1234 fd:01:5678 0 EOF" among its fdinfo lines.
bool HoldsExclusiveFlock(int fd) {
  const File info = OpenToRead("/proc/self/fdinfo/" + std::to_string(fd));
  if (!info) return false;
  char line[512];
  while (std::fgets(line, sizeof line, info.get()) != nullptr) {
    char kind[32], access[32];
    if (std::sscanf(line, "lock: %*s %31s %*s %31s", kind, access) != 2) continue;
    if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(access, "WRITE") == 0) return true;
  }
  return false;
}

}  // namespace

bool LockedThroughInheritedDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const UniqueDir dir(::opendir("/proc/self/fd"));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long other = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || other == fd || other == ::dirfd(dir.get())) {
      continue;
    }
    const int inherited = static_cast<int>(other);
    const int fd_flags = ::fcntl(inherited, F_GETFD);
    if (fd_flags < 0 || (fd_flags & FD_CLOEXEC) != 0) continue;
    struct stat open_file {};
    if (::fstat(inherited, &open_file) == 0 && open_file.st_dev == st.st_dev &&
        open_file.st_ino == st.st_ino && HoldsExclusiveFlock(inherited)) {
      return true;
    }
  }
  return false;
}

std::string LockHolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  const long pid = HolderPid(st);
  if (pid == 0 || pid == ::getpid() || !HoldsTheFile(pid, st)) return {};
  const std::string program = ProgramOf(pid);
  if (program == "huepatch") return "another run of huepatch (process " + std::to_string(pid) + ")";
  if (program.empty()) return "process " + std::to_string(pid);
  return "process " + std::to_string(pid) + " (" + program + ")";
}

}  // namespace host
