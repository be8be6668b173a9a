#pragma once
#include <string>

namespace host {

// Who holds a flock on the file open as fd, as the kernel tells (/proc/locks): "process 4242
// (flock)", "another run of huepatch (process 4242)"; empty when it does not say, or when the
// process it names no longer has the file open (it died, leaving the lock to a child). A
// process is named a run only when its program is this tool.
std::string LockHolderOf(int fd);

// Whether a descriptor this run inherited (one not closed on exec: the run opens all of its
// own so) is on the file open as fd and holds an exclusive flock on it, as the kernel's fdinfo
// tells each open file's own locks: a lock taken for the run by whoever started it, and so
// the run's own lock; waiting for it could never end.
bool LockedThroughInheritedDescriptor(int fd);

}  // namespace host
