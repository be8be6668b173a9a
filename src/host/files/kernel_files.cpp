#include "host/files/kernel_files.h"

#include <linux/magic.h>

#include <cstdint>

namespace host {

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

const char* KernelPlaceOfFd(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 ? KernelPlaceOf(fs) : nullptr;
}

}  // namespace host
