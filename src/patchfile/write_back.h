#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "patchfile/patch_file.h"

namespace patchfile {

// The bytes a write-back changes and what it checks first: the file's size when it was read,
// what stood at `at` then (for the colors block, the ID and the block behind it), and the new
// bytes for the part of them that begins `offset` bytes in.
struct BlockUpdate {
  std::int64_t file_size = 0;
  std::int64_t at = 0;
  std::span<const std::uint8_t> as_read;
  std::size_t offset = 0;
  std::span<const std::uint8_t> new_bytes;
};

// How a write-back ended. Written: the new bytes are in the file and on disk. Changed: the
// file is not as it was read, so nothing was written. Failed: a step failed (error is
// 10000 + its I/O result, words the file layer's own for it, where it had any); the file
// keeps its old bytes. Cancelled: a Ctrl+C or a termination signal ended the wait for the
// lock; nothing was written.
struct WriteBackResult {
  enum class Kind { Written, Changed, Failed, Cancelled };
  Kind kind = Kind::Failed;
  std::uint16_t error = 0;
  std::string words;
};

// What a write-back tells as it goes, for lines the user sees at once.
class WriteBackNotices {
 public:
  virtual ~WriteBackNotices() = default;
  // Another process holds the file's lock: holder as FileUpdate::Lock gives it.
  virtual void WaitingForLock(std::string_view holder) = 0;
  // What a killed write-back of the file had left in its folder, now removed.
  virtual void RemovedLeftover(std::string_view name) = 0;
  // Something with such a name that stays, since it is no killed run's: why says what it is.
  virtual void KeptLookalike(std::string_view name, std::string_view why) = 0;
  // A killed write-back's folder that stays, since it could not be removed: why says so.
  virtual void StuckLeftover(std::string_view name, std::string_view why) = 0;
  // The file is found as it was read, and the write comes next: what must come before every
  // write of a file (a record of it that survives a crash) is made here. Whatever it does, the
  // write goes on.
  virtual void BeforeWrite() = 0;
};

// Writes update into target, which was searched and read: the whole rule of a write-back.
WriteBackResult WriteBack(PatchFile& target, const BlockUpdate& update, WriteBackNotices& notices);

}  // namespace patchfile
