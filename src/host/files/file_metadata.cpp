#include "host/files/file_metadata.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/files/file_calls.h"

namespace host {
namespace {

constexpr char kCapability[] = "security.capability";

// The inode flags a user sets on a file with chattr and a copy carries: secure deletion,
// undeletable, compressed, synchronous, no dump, no access time, data journalling, no tail
// merging, no copy on write, no compression. Immutable and append-only files are never
// replaced, and the rest are the file system's own (extents, inline data, encryption ...).
constexpr int kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                              FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                              FS_NOCOMP_FL;

// The inode flags of fd; none where the file system keeps none.
std::optional<int> InodeFlags(int fd, int& err) {
  int flags = 0;
  err = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) return flags;
  if (errno != ENOTTY && errno != ENOTSUP && errno != EINVAL) err = errno;
  return std::nullopt;
}

// The names of fd's extended attributes; a file system that keeps none has none.
int ListAttributes(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno;  // grown meanwhile: ask again
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return 0;
}

// ENODATA when the attribute is gone meanwhile.
int GetAttribute(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

int SetAttribute(int fd, const std::string& name, const std::string& value, int flags,
                 std::string& why) {
  if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), flags) == 0) return 0;
  const int err = errno;
  return Fail(why, "The copy cannot take the file's extended attribute " + name, err);
}

}  // namespace

int FileMetadata::ReadStat(int fd, std::string& why) {
  attributes_.clear();
  capability_.reset();
  flags_.reset();
  if (int err = Fstat(fd, st_)) return Fail(why, "The file's owner and mode cannot be read", err);
  return 0;
}

int FileMetadata::Read(int fd, std::string& why) {
  if (int err = ReadStat(fd, why)) return err;
  int flags_err = 0;
  flags_ = InodeFlags(fd, flags_err);
  if (flags_err != 0) {
    return Fail(why, "The file's inode flags (lsattr) cannot be read", flags_err);
  }
  std::vector<std::string> names;
  if (int err = ListAttributes(fd, names)) {
    return Fail(why, "The file's extended attributes cannot be listed", err);
  }
  for (const std::string& name : names) {
    std::string value;
    const int err = GetAttribute(fd, name, value);
    if (err == ENODATA) continue;
    if (err != 0) {
      // Left out, the copy would lack it: a label or an ACL lost, a right widened.
      return Fail(why, "The file's extended attribute " + name + " cannot be read", err);
    }
    if (name == kCapability) {
      capability_ = std::move(value);
    } else {
      attributes_.emplace_back(name, std::move(value));
    }
  }
  return 0;
}

int FileMetadata::ReadPrivileges(int fd, std::string& why) {
  if (int err = ReadStat(fd, why)) return err;
  std::string value;
  const int err = GetAttribute(fd, kCapability, value);
  if (err == 0) capability_ = std::move(value);
  if (err == 0 || err == ENODATA || err == ENOTSUP) return 0;
  return Fail(why, "The file's capability (security.capability) cannot be read", err);
}

int FileMetadata::RemoveOthersFrom(int fd, std::string& why) const {
  std::vector<std::string> names;
  if (int err = ListAttributes(fd, names)) {
    return Fail(why, "The copy's extended attributes cannot be listed", err);
  }
  for (const std::string& name : names) {
    const bool the_files = (name == kCapability && capability_) ||
                           std::any_of(attributes_.begin(), attributes_.end(),
                                       [&](const auto& a) { return a.first == name; });
    if (the_files) continue;  // set to the file's own value later
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      const int err = errno;
      return Fail(why,
                  "The copy cannot lose the extended attribute " + name + ", which the file lacks",
                  err);
    }
  }
  return 0;
}

int FileMetadata::GiveOwnerTo(int fd, std::string& why) const {
  if (::fchown(fd, st_.st_uid, st_.st_gid) == 0) return 0;
  return Fail(why, "The copy cannot be given the file's owner and group", errno);
}

int FileMetadata::GiveFlagsTo(int fd, std::string& why) const {
  if (!flags_ || (*flags_ & kCarriedFlags) == 0) return 0;
  int err = 0;
  const std::optional<int> copy = InodeFlags(fd, err);
  if (!copy) {
    return Fail(why, "The copy cannot take the file's inode flags (chattr)",
                err != 0 ? err : ENOTSUP);
  }
  int wanted = (*copy & ~kCarriedFlags) | (*flags_ & kCarriedFlags);
  if (wanted != *copy && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0) {
    return Fail(why, "The copy cannot take the file's inode flags (chattr)", errno);
  }
  const std::optional<int> now = InodeFlags(fd, err);
  if (!now || (*now & kCarriedFlags) != (*flags_ & kCarriedFlags)) {
    why = "The copy did not keep the file's inode flags (chattr)";
    return EPERM;
  }
  return 0;
}

int FileMetadata::GiveTheRestTo(int fd, std::string& why) const {
  if (::fchmod(fd, st_.st_mode & 07777) != 0) {
    return Fail(why, "The copy cannot be given the file's mode", errno);
  }
  for (const auto& [name, value] : attributes_) {
    if (int err = SetAttribute(fd, name, value, 0, why)) return err;
  }
  if (int err = SetCapability(fd, 0, why)) return err;
  // Setting an ACL recomputes the mode; a set-group-id bit may be dropped for an owner
  // outside the group. The copy must be the file's equal, never wider or narrower.
  struct stat now {};
  if (int err = Fstat(fd, now)) return Fail(why, "The copy's mode cannot be read back", err);
  if (now.st_mode != st_.st_mode || now.st_uid != st_.st_uid || now.st_gid != st_.st_gid) {
    why = "The copy did not keep the file's owner, group and mode";
    return EPERM;
  }
  return 0;
}

int FileMetadata::CheckRestorable(int fd, std::string& why) const {
  if (int err = SetCapability(fd, XATTR_REPLACE, why)) {
    return Fail(
        why, "A write would clear the file's security.capability, which cannot be set again", err);
  }
  return 0;
}

int FileMetadata::RestoreTo(int fd, std::string& why) const {
  struct stat now {};
  if (int err = Fstat(fd, now)) {
    return Fail(why, "The file's mode cannot be read after the write", err);
  }
  if ((now.st_mode & 07777) != (st_.st_mode & 07777) && ::fchmod(fd, st_.st_mode & 07777) != 0) {
    return Fail(why, "The file's set-id bits cannot be set again after the write", errno);
  }
  return SetCapability(fd, 0, why);
}

int FileMetadata::SetCapability(int fd, int flags, std::string& why) const {
  if (!capability_) return 0;
  return SetAttribute(fd, kCapability, *capability_, flags, why);
}

std::string FrozenRefusal(int fd, bool folder) {
  int err = 0;
  const std::optional<int> flags = InodeFlags(fd, err);
  if (!flags) return {};
  const char* what = folder ? "The folder" : "The file";
  if (*flags & FS_IMMUTABLE_FL) return std::string(what) + " is immutable (chattr +i)";
  if (*flags & FS_APPEND_FL) return std::string(what) + " is append-only (chattr +a)";
  return {};
}

}  // namespace host
