#pragma once
// The metadata of test files: extended attributes, inode flags, and the tools that set them.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

namespace testsupport {

// Every extended attribute of the file at path, by name.
inline std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> out;
  std::string names(65536, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size;) {
    const std::string name(names.data() + at);
    std::string value(65536, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) out[name] = value.substr(0, static_cast<std::size_t>(got));
    at += static_cast<ssize_t>(name.size()) + 1;
  }
  return out;
}

inline bool SetAttribute(const std::string& path, const std::string& name,
                         const std::string& value) {
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// A command of the test's, its output dropped: true when it ran and succeeded.
inline bool Quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Sets or clears inode flags (chattr's FS_*_FL) on the file or folder at path.
inline bool ChangeInodeFlags(const std::string& path, int set, int clear) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = (flags | set) & ~clear;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace testsupport
