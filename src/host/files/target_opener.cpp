#include "host/files/target_opener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/files/file_calls.h"
#include "host/files/kernel_files.h"
#include "host/files/posix_target_file.h"
#include "host/names/dos_path.h"
#include "host/names/name_walk.h"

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

// ---- Other refusals ----------------------------------------------------------------------

void Refuse(std::string* refusal, std::string words) {
  if (refusal != nullptr) *refusal = std::move(words);
}

// EISDIR for a directory, EINVAL with its reason for anything else that is no regular file.
int RefuseIrregular(const struct stat& st, std::string* refusal) {
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  Refuse(refusal, std::string("It is ") + KindOf(st.st_mode) + ", not a regular file");
  return EINVAL;
}

// In a folder others may write, a file with another hard link may be a file of the caller's
// that another user linked there (where the system lets anyone link any file): EACCES.
int RefuseSharedHardLink(const WalkedName& walked, const struct stat& st, std::string* refusal) {
  struct stat folder {};
  if (st.st_nlink < 2 || ::fstat(walked.folder.Get(), &folder) != 0 || !SharedFolder(folder)) {
    return 0;
  }
  const auto others = static_cast<unsigned long>(st.st_nlink - 1);
  Refuse(refusal, walked.whole + " has " + std::to_string(others) + " other hard link" +
                      (others == 1 ? "" : "s") +
                      " and stands in a folder anyone may write, where another user may have "
                      "linked it");
  return EACCES;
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
                    const OpenOptions& options, std::string* refusal, OpenedName* opened) {
  file.reset();
  // Walked without the kernel following a link; what is plainly no regular file is refused
  // before it is opened: opening a device can act.
  WalkedName walked;
  const int walk_err = WalkName(path, walked, refusal);
  // A name that passes through /proc or /sys is refused as such, even where it leads nowhere.
  if (int err = RefuseKernelPlace(walked.kernel_place, refusal)) return err;
  if (walk_err != 0) return walk_err;
  struct stat st {};
  if (int err = StatWalked(walked, st)) return err;
  if (int err = RefuseIrregular(st, refusal)) return err;
  if (int err = RefuseSharedHardLink(walked, st, refusal)) return err;

  // Opened for writing only to learn that it may be written, so that a refusal comes before
  // the screen; then held read-only, since a program cannot be started from a file that is
  // open for writing ("Text file busy"). The write-back opens it for writing again.
  UniqueFd probe;
  int err = options.read_only ? 0 : OpenWalked(walked, O_RDWR | kTargetOpenFlags, probe);
  if (err == ETXTBSY) {  // a running program: the kernel lets nobody write its image
    // Its write-back puts a new file in its place, so the directory must take one; better
    // to learn that now than after the user's edit.
    if (::faccessat(walked.folder.Get(), ".", W_OK | X_OK, 0) != 0) {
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
  if (int ro_err = OpenWalked(walked, O_RDONLY | kTargetOpenFlags, fd)) return ro_err;
  if (int stat_err = Fstat(fd.Get(), st)) return stat_err;
  if (int kind_err = RefuseIrregular(st, refusal)) return kind_err;
  // Again for the file opened: another user may have moved a hard link onto the name since.
  if (int link_err = RefuseSharedHardLink(walked, st, refusal)) return link_err;
  if (probe.Valid()) {
    struct stat probed {};
    if (int stat_err = Fstat(probe.Get(), probed)) return stat_err;
    if (!SameFile(probed, st)) {
      Refuse(refusal, "Another file took the name while it was being opened");
      return ESTALE;
    }
    probe.Reset();
  }
  struct statfs fs {};
  if (::fstatfs(fd.Get(), &fs) != 0) return errno;
  if (int kernel_err = RefuseKernelPlace(KernelPlaceOf(fs), refusal)) return kernel_err;
  if (int flags_err = ClearNonBlocking(fd.Get())) return flags_err;
  if (opened != nullptr) *opened = {walked.whole, walked.through_link};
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
  report_.refusal = std::move(trail.refusal);
  if (err == ENOTUNIQ) report_.refusal = "Ambiguous: " + Enumeration(trail.ambiguous);
  if (err != 0) return err;
  OpenedName opened;
  const int result = OpenRegularFile(
      path, file, {.read_only = access == patchfile::Access::ReadOnly}, &report_.refusal, &opened);
  if (result == 0) {
    report_.opened = path;
    report_.real_name = std::move(opened.whole);
    report_.through_link = opened.through_link;
  }
  return result;
}

}  // namespace host
