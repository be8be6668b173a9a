#include "host/names/name_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/files/file_calls.h"
#include "host/files/kernel_files.h"

namespace host {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own walk
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of a name, the first last, for popping.
void PushComponents(std::string_view name, std::vector<std::string>& rest) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t slash = std::min(name.find('/', at), name.size());
    if (slash > at) parts.emplace_back(name.substr(at, slash - at));
    at = slash + 1;
  }
  rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The real name of the folder the walk stands in: every component entered is a folder, none a
// link, so ".." is the one before.
class RealName {
 public:
  void Root() {
    absolute_ = true;
    parts_.clear();
  }
  // The working folder, by its name where the system tells it.
  void WorkingFolder() {
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr || cwd.front() != '/') return;
    cwd.resize(cwd.find('\0'));
    Root();
    std::vector<std::string> parts;
    PushComponents(cwd, parts);
    parts_.assign(parts.rbegin(), parts.rend());
  }
  void Enter(const std::string& name) {
    if (name != "..") {
      parts_.push_back(name);
    } else if (!parts_.empty() && parts_.back() != "..") {
      parts_.pop_back();
    } else if (!absolute_) {
      parts_.push_back(name);
    }
  }
  std::string With(const std::string& entry) const {
    std::string text = absolute_ ? "/" : "";
    for (const std::string& part : parts_) text += part + "/";
    if (entry != ".") return text + entry;
    if (text.size() > 1) text.pop_back();
    return text.empty() ? "." : text;
  }

 private:
  bool absolute_ = false;
  std::vector<std::string> parts_;
};

// The protected-symlinks rule for the link `link` in the folder open as folder.
int MayFollow(int folder, const struct stat& link, const std::string& shown, std::string* refusal) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return errno;
  if (!SharedFolder(dir) || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid) return 0;
  if (refusal != nullptr) {
    *refusal = shown + " is a symbolic link of " + UserName(link.st_uid) +
               " in a folder anyone may write, followed only for its owner or the folder's";
  }
  return EACCES;
}

int ReadLink(int folder, const std::string& name, std::string& target) {
  target.assign(4096, '\0');
  const ssize_t got = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (got < 0) return errno;
  if (static_cast<std::size_t>(got) == target.size()) return ENAMETOOLONG;
  target.resize(static_cast<std::size_t>(got));
  return target.empty() ? ENOENT : 0;
}

}  // namespace

bool SharedFolder(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
         (folder.st_mode & S_IWOTH) != 0;
}

int WalkName(std::string_view path, WalkedName& walked, std::string* refusal) {
  walked = {};
  if (path.empty()) return ENOENT;
  RealName real;
  UniqueFd at;
  const bool rooted = path.front() == '/';
  if (int err = OpenAtRetrying(AT_FDCWD, rooted ? "/" : ".", kFolderFlags, at)) return err;
  if (rooted) {
    real.Root();
  } else {
    real.WorkingFolder();
  }
  auto entered = [&] {
    if (walked.kernel_place == nullptr) walked.kernel_place = KernelPlaceOfFd(at.Get());
  };
  entered();
  std::vector<std::string> rest;
  PushComponents(path, rest);
  std::string entry = ".";
  for (int links = 0; !rest.empty();) {
    const std::string name = rest.back();
    rest.pop_back();
    const bool last = rest.empty();
    if (name == ".") continue;
    struct stat st {};
    if (name != ".." && ::fstatat(at.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno;
    }
    if (name != ".." && S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return ELOOP;
      if (int err = MayFollow(at.Get(), st, real.With(name), refusal)) return err;
      std::string target;
      if (int err = ReadLink(at.Get(), name, target)) return err;
      walked.through_link = true;
      if (target.front() == '/') {
        if (int err = OpenAtRetrying(AT_FDCWD, "/", kFolderFlags, at)) return err;
        real.Root();
        entered();
      }
      PushComponents(target, rest);
      continue;
    }
    if (last && name != "..") {
      entry = name;
      break;
    }
    UniqueFd next;
    if (int err = OpenAtRetrying(at.Get(), name.c_str(), kFolderFlags, next)) return err;
    at = std::move(next);
    real.Enter(name);
    entered();
  }
  walked.folder = std::move(at);
  walked.entry = entry;
  walked.whole = real.With(entry);
  return 0;
}

int OpenWalked(const WalkedName& walked, int flags, UniqueFd& fd) {
  return OpenAtRetrying(walked.folder.Get(), walked.entry.c_str(), flags | O_NOFOLLOW, fd);
}

int StatWalked(const WalkedName& walked, struct stat& st) {
  if (::fstatat(walked.folder.Get(), walked.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace host
