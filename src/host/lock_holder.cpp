#include "host/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// The pid of the process /proc/locks names for a FLOCK lock on the file (dev, inode); 0 if none.
long HolderPid(const struct stat& st) {
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%lu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, file;
    long pid = 0;
    if (!(fields >> number >> kind >> advisory >> access >> pid >> file)) continue;
    if (kind == "FLOCK" && file == key && pid > 0) return pid;
  }
  return 0;
}

std::string ProgramOf(long pid) {
  std::error_code ignored;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored);
  if (!exe.empty()) return exe.filename().string();
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string LockHolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  const long pid = HolderPid(st);
  if (pid == 0 || pid == ::getpid()) return {};
  const std::string program = ProgramOf(pid);
  if (program == "huepatch") return "another run of huepatch (process " + std::to_string(pid) + ")";
  if (program.empty()) return "process " + std::to_string(pid);
  return "process " + std::to_string(pid) + " (" + program + ")";
}

}  // namespace host
