#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "patchfile/patch_file.h"

namespace patchfile {

// The bytes a write-back changes and the bytes it checks first: what stood at `at` when the
// file was read (for the colors block, the ID and the block behind it), and the new bytes for
// the part of them that begins `offset` bytes in.
struct BlockUpdate {
  std::int64_t at = 0;
  std::span<const std::uint8_t> as_read;
  std::size_t offset = 0;
  std::span<const std::uint8_t> new_bytes;
};

// How a write-back ended. Written: the new bytes are in the file and on disk. Changed: the
// file is not as it was read, so nothing was written. Failed: a step failed (error is
// 10000 + its I/O result, words the file layer's own for it, where it had any); the file
// keeps its old bytes.
struct WriteBackResult {
  enum class Kind { Written, Changed, Failed };
  Kind kind = Kind::Failed;
  std::uint16_t error = 0;
  std::string words;
};

// Writes update into target, which was searched and read: the whole rule of a write-back.
WriteBackResult WriteBack(PatchFile& target, const BlockUpdate& update);

}  // namespace patchfile
