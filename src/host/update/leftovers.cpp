#include "host/update/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/file_calls.h"
#include "host/unique_fd.h"
#include "host/update/replacement_copy.h"

namespace host {
namespace {

// The names in the folder open as fd, read through a descriptor of its own.
int ListFolder(int fd, std::vector<std::string>& names) {
  UniqueFd own(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!own.Valid()) return errno;
  UniqueDir dir(::fdopendir(own.Get()));
  if (!dir) return errno;
  own.Release();  // the listing closes it
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return errno;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// How the entry, as fstatat saw it, differs from a private folder this user's run makes; empty
// when it does not.
std::string UnlikeAPrivateFolder(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return KindOf(st.st_mode);
  if (st.st_uid != ::geteuid()) return "a folder of " + UserName(st.st_uid);
  if ((st.st_mode & 07777) != 0700) return "a folder with mode " + ModeText(st.st_mode);
  return {};
}

// Whether the private folder open as inner holds nothing or the copy alone.
bool HoldsACopyAtMost(int inner, const std::string& base) {
  std::vector<std::string> names;
  if (ListFolder(inner, names) != 0 || names.size() > 1) return false;
  if (names.empty()) return true;
  struct stat st {};
  return names.front() == base && ::fstatat(inner, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && st.st_nlink == 1;
}

enum class Found { Removed, UnderWay, Kept, Stuck };

// One entry named like a private folder: removed when it proves to be a killed run's, else why
// says what it is, or (Stuck) why it could not be removed.
Found TakeLeftover(int folder_fd, const std::string& name, const std::string& base,
                   std::string& why) {
  struct stat seen {};
  if (::fstatat(folder_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return Found::UnderWay;
  why = UnlikeAPrivateFolder(seen);
  if (!why.empty()) return Found::Kept;
  UniqueFd inner(
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  if (!inner.Valid() || ::fstat(inner.Get(), &opened) != 0) {
    why = StepFailed("a folder that cannot be opened", errno);
    return Found::Kept;
  }
  if (!SameFile(seen, opened) || !UnlikeAPrivateFolder(opened).empty()) {
    return Found::UnderWay;  // changed while looked at: another run's business
  }
  // A run under way holds its folder's lock.
  if (::flock(inner.Get(), LOCK_EX | LOCK_NB) != 0) return Found::UnderWay;
  if (!HoldsACopyAtMost(inner.Get(), base)) {
    why = "a folder that holds more than a copy of the file";
    return Found::Kept;
  }
  if (::unlinkat(inner.Get(), base.c_str(), 0) != 0 && errno != ENOENT) {
    why = std::strerror(errno);
    return Found::Stuck;
  }
  struct stat now {};
  if (::fstatat(folder_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(now, opened)) {
    return Found::UnderWay;
  }
  if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) {
    why = std::strerror(errno);
    return Found::Stuck;
  }
  return Found::Removed;
}

}  // namespace

int RemoveCopyFolders(int folder_fd, const std::string& base, patchfile::Leftovers& found) {
  std::vector<std::string> names;
  if (int err = ListFolder(folder_fd, names)) return err;
  for (const std::string& name : names) {
    if (!IsCopyFolderName(name, base)) continue;
    std::string why;
    switch (TakeLeftover(folder_fd, name, base, why)) {
      case Found::Removed:
        found.removed.push_back(name);
        break;
      case Found::Kept:
        found.kept.push_back({name, why});
        break;
      case Found::Stuck:
        found.stuck.push_back({name, why});
        break;
      case Found::UnderWay:
        break;
    }
  }
  return 0;
}

}  // namespace host
