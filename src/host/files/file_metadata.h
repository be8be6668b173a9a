#pragma once
// What a file carries besides its bytes, read from it and given to another file: the copy
// that replaces a running program's file, or the file itself again after a write.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Owner, group, mode, the inode flags chattr sets and every extended attribute the caller may
// read: user.*, trusted.*, security.* (the file capability and the SELinux label among them)
// and the POSIX ACLs, which the kernel keeps as system.posix_acl_* attributes. Every operation
// returns 0 or the errno value of the call that failed, and then sets why to the step in a user's
// words.
class FileMetadata {
 public:
  int Read(int fd, std::string& why);
  // Only what a write clears: the mode and the capability.
  int ReadPrivileges(int fd, std::string& why);
  const struct stat& Stat() const { return st_; }
  // Set-id bits or a capability: what a write clears.
  bool CarriesPrivileges() const {
    return (st_.st_mode & (S_ISUID | S_ISGID)) != 0 || capability_.has_value();
  }

  // For a new copy, in this order. Before its contents: RemoveOthersFrom takes away what the
  // copy got on its own (an ACL inherited from the directory's default ACL), then GiveOwnerTo
  // and GiveFlagsTo (some flags, no copy-on-write among them, take only on an empty file).
  // Once the contents are written and synced, GiveTheRestTo sets the mode with its set-id
  // bits, every attribute and the capability last (a change of owner and every write clear
  // set-id bits and the capability), and checks that the copy came out as the file is.
  int RemoveOthersFrom(int fd, std::string& why) const;
  int GiveOwnerTo(int fd, std::string& why) const;
  int GiveFlagsTo(int fd, std::string& why) const;
  int GiveTheRestTo(int fd, std::string& why) const;

  // What a write takes away from a file: set-id bits (for a writer without CAP_FSETID) and
  // the capability. CheckRestorable tells before the write whether they can be put back,
  // by setting the capability to its own value; RestoreTo puts them back after it.
  int CheckRestorable(int fd, std::string& why) const;
  int RestoreTo(int fd, std::string& why) const;

 private:
  int ReadStat(int fd, std::string& why);
  int SetCapability(int fd, int flags, std::string& why) const;

  struct stat st_ {};
  std::vector<std::pair<std::string, std::string>> attributes_;  // the capability aside
  std::optional<std::string> capability_;
  std::optional<int> flags_;  // none where the file system keeps no inode flags
};

// Words for a file (or a folder, when folder) that nobody may change or replace: immutable or
// append-only (chattr +i, +a); empty when it is neither or the file system keeps no such flags.
std::string FrozenRefusal(int fd, bool folder);

}  // namespace host
