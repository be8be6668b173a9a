#pragma once
#include <string>

namespace host {

// Who holds a flock on the file open as fd, as the kernel tells (/proc/locks): "process 4242
// (flock)", "another run of huepatch (process 4242)"; empty when it does not say, or when the
// process it names no longer has the file open (it died, leaving the lock to a child). A
// process is named a run only when its program is this tool.
std::string LockHolderOf(int fd);

}  // namespace host
