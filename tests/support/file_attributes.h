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
#include <ostream>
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

// Gives the file at path a file capability, where this machine lets one be set (root, setcap).
inline bool SetCapability(const std::string& path) {
  return Quietly("setcap cap_net_raw+ep '" + path + "'");
}

// Everything a file carries besides its bytes that a replacement must keep.
struct FileMetadata {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  int flags = 0;  // chattr's
  std::map<std::string, std::string> attributes;
  friend bool operator==(const FileMetadata&, const FileMetadata&) = default;
};

inline void PrintTo(const FileMetadata& m, std::ostream* os) {
  *os << std::oct << "mode " << m.mode << " flags " << m.flags << std::dec << " owner " << m.uid
      << ":" << m.gid;
  for (const auto& [name, value] : m.attributes) *os << " " << name << "(" << value.size() << ")";
}

inline FileMetadata MetadataOf(const std::string& path) {
  FileMetadata metadata;
  struct stat st {};
  ::stat(path.c_str(), &st);
  metadata.mode = st.st_mode;
  metadata.uid = st.st_uid;
  metadata.gid = st.st_gid;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::ioctl(fd, FS_IOC_GETFLAGS, &metadata.flags);
    ::close(fd);
  }
  metadata.attributes = Attributes(path);
  return metadata;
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
