#include "host/target_opener.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "host/dos_path.h"
#include "host/file_calls.h"
#include "host/posix_target_file.h"

namespace host {
namespace {

// ---- Files of the kernel's own file systems ------------------------------------------------

// The place a user knows the file system by, when it is one of the kernel's own: /proc, or
// /sys and those mounted beneath it. Their files pass for regular files, but writing one acts
// on the kernel (/proc/sys/vm/drop_caches) or on the hardware.
const char* KernelPlaceOf(const struct statfs& fs) {
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
      return "/proc";
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
      return "/sys";
    default:
      return nullptr;
  }
}

// EPERM with its reason for a file on such a file system; statfs_result is the call's.
int RefuseKernelFiles(int statfs_result, const struct statfs& fs, std::string* refusal) {
  if (statfs_result != 0) return errno;
  const char* place = KernelPlaceOf(fs);
  if (place == nullptr) return 0;
  if (refusal != nullptr) {
    *refusal = std::string("The file is on ") + place +
               ", which holds the kernel's own state, not files to patch";
  }
  return EPERM;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::unique_ptr<patchfile::TargetFile>& file,
                    const OpenOptions& options, std::string* refusal) {
  file.reset();
  // Refuse what is plainly no regular file before opening it: opening a device can act.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  struct statfs fs {};
  if (int err = RefuseKernelFiles(::statfs(path.c_str(), &fs), fs, refusal)) return err;

  // Opened for writing only to learn that it may be written, so that a refusal comes before
  // the screen; then held read-only, since a program cannot be started from a file that is
  // open for writing ("Text file busy"). The write-back opens it for writing again.
  UniqueFd probe;
  int err = OpenRetrying(path.c_str(), O_RDWR | kTargetOpenFlags, 0, probe);
  if (err == ETXTBSY) {  // a running program: the kernel lets nobody write its image
    // Its write-back puts a new file in its place, so the directory must take one; better
    // to learn that now than after the user's edit.
    if (::access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) return errno;
    err = 0;
  }
  if (err != 0) return err;
  UniqueFd fd;
  if (int ro_err = OpenRetrying(path.c_str(), O_RDONLY | kTargetOpenFlags, 0, fd)) return ro_err;
  if (int stat_err = Fstat(fd.Get(), st)) return stat_err;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (probe.Valid()) {
    struct stat probed {};
    if (int stat_err = Fstat(probe.Get(), probed)) return stat_err;
    if (!SameFile(probed, st)) return ESTALE;  // the name changed hands between the opens
    probe.Reset();
  }
  if (int kernel_err = RefuseKernelFiles(::fstatfs(fd.Get(), &fs), fs, refusal)) return kernel_err;
  if (int flags_err = ClearNonBlocking(fd.Get())) return flags_err;
  file = std::make_unique<PosixTargetFile>(std::move(fd), path, options.scan_window,
                                           options.lock_wait);
  return 0;
}

int PosixTargetOpener::Open(std::string_view dos_name,
                            std::unique_ptr<patchfile::TargetFile>& file) {
  file.reset();
  refusal_.clear();
  std::string path;
  if (int err = ResolveDosName(dos_name, path)) return err;
  return OpenRegularFile(path, file, {}, &refusal_);
}

}  // namespace host
