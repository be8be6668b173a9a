#pragma once
#include <sys/statfs.h>

namespace host {

// The place a user knows the file system by, when it is one of the kernel's own: "/proc", or
// "/sys" for it and those mounted beneath it; null for any other. Their files pass for
// regular files, but writing one acts on the kernel or the hardware, and reading one quotes
// the kernel's state (a process's environment, say).
const char* KernelPlaceOf(const struct statfs& fs);
// The same for the file system an open descriptor lies on; null also when it cannot be asked.
const char* KernelPlaceOfFd(int fd);

}  // namespace host
