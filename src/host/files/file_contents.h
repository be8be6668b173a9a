#pragma once
#include <cstdint>

namespace host {

// Copies the first size bytes of from into to, an empty file, as the file system best keeps
// them: shared blocks where it can clone (FICLONE), else the stretches of data one by one
// (SEEK_DATA, SEEK_HOLE), so that holes stay holes; to ends at size. 0 or the errno value;
// ENOSPC when the disk takes fewer bytes.
int CopyContents(int from, int to, std::int64_t size);

}  // namespace host
