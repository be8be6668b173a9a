#pragma once
#include <string>

#include "patchfile/file_update.h"

namespace host {

// Removes what write-backs of the file `base` that were killed left in its folder (open as
// folder_fd): the private folders their copies were made in (see ReplacementCopy), but only
// what proves to be one a run of the user this one writes as made: a real folder (never a
// link), owned by that user, mode 0700, holding nothing or the copy alone (a regular file by
// the file's name, with no other link). Everything is found and removed relative to
// folder_fd, and nothing is followed. A folder whose run is still under way holds its lock
// and stays; anything else of such a name stays, and found.kept tells what it is; a killed
// run's folder that could not be removed (an immutable one, say) is in found.stuck.
// found.removed gets the names of what went. 0, or the errno value of a folder that cannot be
// read.
int RemoveCopyFolders(int folder_fd, const std::string& base, patchfile::Leftovers& found);

}  // namespace host
