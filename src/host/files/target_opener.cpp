#include "host/files/target_opener.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/files/file_calls.h"
#include "host/files/kernel_files.h"
#include "host/files/posix_target_file.h"
#include "host/names/dos_path.h"

namespace host {
namespace {

// ---- Files of the kernel's own file systems ------------------------------------------------

// EPERM with its reason for a file in place (one of KernelPlaceOf's); 0 for none.
int RefuseKernelPlace(const char* place, std::string* refusal) {
  if (place == nullptr) return 0;
  if (refusal != nullptr) {
    *refusal = std::string("The file is on ") + place +
               ", which holds the kernel's own state, not files to patch";
  }
  return EPERM;
}

// The same for a file on such a file system; statfs_result is the call's.
int RefuseKernelFiles(int statfs_result, const struct statfs& fs, std::string* refusal) {
  if (statfs_result != 0) return errno;
  return RefuseKernelPlace(KernelPlaceOf(fs), refusal);
}

// The kernel's place that a name passes through on its way to its file, every symbolic link
// followed, or null. A name can lead through /proc and out again (/proc/self/exe is the tool's
// own file, /proc/PID/root/... another process's view): each folder on the way is asked, not
// only the file at the end.
const char* KernelPlaceOnTheWay(const std::string& path) {
  std::vector<std::string> rest;  // the components still to walk, the next one last
  auto push = [&](const std::string& name) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= name.size();) {
      const std::size_t slash = std::min(name.find('/', at), name.size());
      if (slash > at) parts.push_back(name.substr(at, slash - at));
      at = slash + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  std::string at = path.starts_with("/") ? "/" : ".";
  push(path);
  for (int links = 0; !rest.empty() && links < 40;) {
    struct statfs fs {};
    if (::statfs(at.c_str(), &fs) == 0 && KernelPlaceOf(fs) != nullptr) return KernelPlaceOf(fs);
    const std::string next = (at == "/" ? "" : at) + "/" + rest.back();
    rest.pop_back();
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) return nullptr;  // the open tells what is wrong
    if (!S_ISLNK(st.st_mode)) {
      at = next;
      continue;
    }
    std::string target(4096, '\0');
    const ssize_t got = ::readlink(next.c_str(), target.data(), target.size());
    if (got < 0) return nullptr;
    target.resize(static_cast<std::size_t>(got));
    // assign, not = "/": g++ 12 at -O3 warns falsely (-Wrestrict) on the literal.
    if (target.starts_with("/")) at.assign(1, '/');
    push(target);
    ++links;
  }
  struct statfs fs {};
  return ::statfs(at.c_str(), &fs) == 0 ? KernelPlaceOf(fs) : nullptr;
}

// ---- Other refusals ----------------------------------------------------------------------

void Refuse(std::string* refusal, std::string words) {
  if (refusal != nullptr) *refusal = std::move(words);
}

// The kind of file a name leads to that is no regular file, in a user's words.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// EISDIR for a directory, EINVAL with its reason for anything else that is no regular file.
int RefuseIrregular(const struct stat& st, std::string* refusal) {
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  Refuse(refusal, std::string("It is ") + KindOf(st.st_mode) + ", not a regular file");
  return EINVAL;
}

// "a and b", "a, b and c".
std::string Enumeration(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::unique_ptr<patchfile::TargetFile>& file,
                    const OpenOptions& options, std::string* refusal) {
  file.reset();
  // Refuse what is plainly no regular file before opening it: opening a device can act.
  if (int err = RefuseKernelPlace(KernelPlaceOnTheWay(path), refusal)) return err;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (int err = RefuseIrregular(st, refusal)) return err;
  struct statfs fs {};
  if (int err = RefuseKernelFiles(::statfs(path.c_str(), &fs), fs, refusal)) return err;

  // Opened for writing only to learn that it may be written, so that a refusal comes before
  // the screen; then held read-only, since a program cannot be started from a file that is
  // open for writing ("Text file busy"). The write-back opens it for writing again.
  UniqueFd probe;
  int err = options.read_only ? 0 : OpenRetrying(path.c_str(), O_RDWR | kTargetOpenFlags, 0, probe);
  if (err == ETXTBSY) {  // a running program: the kernel lets nobody write its image
    // Its write-back puts a new file in its place, so the directory must take one; better
    // to learn that now than after the user's edit.
    if (::access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) {
      err = errno;
      Refuse(refusal, StepFailed("The program is running, and its folder takes no copy to "
                                 "replace it",
                                 err));
      return err;
    }
    err = 0;
  }
  if (err != 0) return err;
  UniqueFd fd;
  if (int ro_err = OpenRetrying(path.c_str(), O_RDONLY | kTargetOpenFlags, 0, fd)) return ro_err;
  if (int stat_err = Fstat(fd.Get(), st)) return stat_err;
  if (int kind_err = RefuseIrregular(st, refusal)) return kind_err;
  if (probe.Valid()) {
    struct stat probed {};
    if (int stat_err = Fstat(probe.Get(), probed)) return stat_err;
    if (!SameFile(probed, st)) {
      Refuse(refusal, "Another file took the name while it was being opened");
      return ESTALE;
    }
    probe.Reset();
  }
  if (int kernel_err = RefuseKernelFiles(::fstatfs(fd.Get(), &fs), fs, refusal)) return kernel_err;
  if (int flags_err = ClearNonBlocking(fd.Get())) return flags_err;
  file = std::make_unique<PosixTargetFile>(std::move(fd), path, options.scan_window,
                                           options.lock_wait, !options.read_only);
  return 0;
}

int PosixTargetOpener::Open(std::string_view dos_name, patchfile::Access access,
                            std::unique_ptr<patchfile::TargetFile>& file) {
  file.reset();
  report_ = {};
  std::string path;
  DosNameTrail trail;
  const int err = ResolveDosName(dos_name, path, &trail);
  report_.names_tried = std::move(trail.names_tried);
  if (err == ENOTUNIQ) report_.refusal = "Ambiguous: " + Enumeration(trail.ambiguous);
  if (err != 0) return err;
  const int result = OpenRegularFile(
      path, file, {.read_only = access == patchfile::Access::ReadOnly}, &report_.refusal);
  if (result == 0) report_.opened = path;
  return result;
}

}  // namespace host
