#pragma once
#include <string>

namespace host {

// Who holds a flock on the file open as fd, as the kernel tells (/proc/locks): "process 4242
// (flock)", "another run of huepatch (process 4242)"; empty when it does not say, or when the
// process it names no longer has the file open (it died, leaving the lock to a child). A
// process is named a run only when its program is this tool.
std::string LockHolderOf(int fd);

// Whether another descriptor of this run is on the file open as fd and holds an exclusive
// flock on it (the kernel's fdinfo lists the locks of each open file's own description): a
// lock taken for the run by whoever started it, on a descriptor the run inherited, and so
// the run's own lock; waiting for it could never end.
bool LockedThroughAnotherDescriptor(int fd);

}  // namespace host
