#pragma once
#include <sys/statfs.h>

namespace host {

// The place a user knows the file system by, when it is one of the kernel's own: /proc, or
// /sys and those mounted beneath it. Their files pass for regular files, but writing one acts
// on the kernel (/proc/sys/vm/drop_caches) or on the hardware. Null for any other.
const char* KernelPlaceOf(const struct statfs& fs);

// The same for the file system an open descriptor lies on; null also when it cannot be asked.
const char* KernelPlaceOfFd(int fd);

}  // namespace host
