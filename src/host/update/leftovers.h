#pragma once
#include <string>
#include <vector>

namespace host {

// Removes what write-backs of the file `base` that were killed left in its folder (open as
// folder_fd): the private folders their copies were made in (see ReplacementCopy), with the
// copy or the old file in them, and hidden copies of earlier versions. A folder whose run is
// still under way holds its lock and stays, and so does what the user may not remove.
// removed gets the names of what went. 0, or the errno value of a folder that cannot be read.
int RemoveCopyFolders(int folder_fd, const std::string& base, std::vector<std::string>& removed);

}  // namespace host
