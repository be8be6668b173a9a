#include "host/update/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
  return errno;
}

// A private folder: what stands in it goes, then the folder; not while its run holds its lock.
bool RemoveFolder(int folder_fd, const std::string& name) {
  UniqueFd inner(
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inner.Valid() || ::flock(inner.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  std::vector<std::string> names;
  if (ListFolder(inner.Get(), names) != 0) return false;
  for (const std::string& entry : names) {
    if (entry != "." && entry != "..") ::unlinkat(inner.Get(), entry.c_str(), 0);
  }
  return ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

int RemoveCopyFolders(int folder_fd, const std::string& base, std::vector<std::string>& removed) {
  std::vector<std::string> names;
  if (int err = ListFolder(folder_fd, names)) return err;
  for (const std::string& name : names) {
    if (!IsCopyFolderName(name, base)) continue;
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool gone = S_ISDIR(st.st_mode)   ? RemoveFolder(folder_fd, name)
                      : S_ISREG(st.st_mode) ? ::unlinkat(folder_fd, name.c_str(), 0) == 0
                                            : false;
    if (gone) removed.push_back(name);
  }
  return 0;
}

}  // namespace host
