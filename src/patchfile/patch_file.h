#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/init_result.h"
#include "patchfile/file_time.h"
#include "patchfile/target_file.h"

namespace patchfile {

inline constexpr std::uint16_t kDefaultBufSize = 4096;
inline constexpr std::uint16_t kMinBufSize = 512;
inline constexpr std::uint16_t kIoErrorOffset = 10000;

// I/O results of block transfers that moved fewer bytes than asked for.
inline constexpr std::uint16_t kShortReadResult = 100;
inline constexpr std::uint16_t kShortWriteResult = 101;

// What Done does to the file's date and time; every other value acts as kStampSystem.
inline constexpr std::uint8_t kStampRestore = 0;  // put back the time found at opening
inline constexpr std::uint8_t kStampToday = 1;    // today's date, the time of day found at opening
inline constexpr std::uint8_t kStampSystem = 2;   // leave it to the system

// The target file: a backward search through one buffer, block reads and writes at absolute
// offsets, the outcome of the last I/O kept until taken, and a date-and-time policy on close.
// Offsets are 64-bit so that files over 2 GiB work. The heap holds the one buffer whatever
// the file's size: where the file offers bulk access, the search looks at the chunks after
// the first in place, in a bounded window of mapped page-cache pages.
class PatchFile {
 public:
  // Files come from opener, which must outlive the object.
  explicit PatchFile(TargetOpener& opener) : opener_(opener) {}
  PatchFile(const PatchFile&) = delete;
  PatchFile& operator=(const PatchFile&) = delete;
  // Without Done the file is closed as the system would close it: no stamp action.
  ~PatchFile() = default;

  // Fails when the object could not be made ready, with 8 for memory or a buffer below
  // kMinBufSize, else the open's errno; nothing stays open or allocated then. A file opened
  // with Access::ReadOnly need not be writable, and cannot be written.
  dos::InitResult Init(std::string_view name, std::uint8_t stamp_mode,
                       Access access = Access::ReadWrite);
  dos::InitResult Init(std::string_view name, std::uint8_t stamp_mode, std::uint16_t buf_size,
                       Access access = Access::ReadWrite);

  // Searches the file backwards from start_ofs bytes before its end for the id_len bytes at id.
  // False: not found (TakeError gives 0) or an I/O failure (TakeError gives 10000 + result).
  bool FindString(const void* id, std::uint16_t id_len, std::int64_t start_ofs);
  // Whether the last FindString ended because its cancel check asked for it (LastError is
  // then 10000 + EINTR).
  bool SearchCancelled() const { return search_cancelled_; }
  // Asked between the windows of every later search whether to give it up; null: never.
  // cancel must outlive the searches.
  void SetSearchCancel(SearchCancel* cancel) { cancel_ = cancel; }
  // The match's offset; 0 while an error is pending.
  std::int64_t FoundPos() const { return last_error_ != 0 ? 0 : position_; }

  void ReadBlockAt(std::int64_t pos, void* data, std::uint16_t count);
  // Success means the bytes are on disk.
  void WriteBlockAt(std::int64_t pos, const void* data, std::uint16_t count);
  // Whether the last WriteBlockAt changed the file, whether or not it succeeded: a restore is
  // due only then.
  bool WriteReachedFile() const { return write_reached_file_; }

  // A write-back's system calls (patchfile::WriteBack), until EndUpdate; null when the file
  // cannot be written (LastError then as for the other operations). While it lasts,
  // WriteBlockAt writes through it in place.
  FileUpdate* BeginUpdate();
  void EndUpdate() { update_.reset(); }

  // The file's size when FindString last asked for it, and now (LastError as for a read).
  std::int64_t SearchedSize() const { return searched_size_; }
  void ReadSize(std::int64_t& size);
  std::uint16_t TakeError();
  // The file layer's own words for the last failure (of Init or of an operation), where it
  // had any: kept until the next Init or operation, whether or not the error was taken.
  const std::string& ErrorReason() const { return reason_; }
  // What the last Init's open tried (its refusal is ErrorReason's words then).
  const OpenReport& LastOpen() const { return last_open_; }

  // Releases the buffer, applies the StampMode, closes; LastError := the close's result.
  void Done();

  // The DOS form of the time found at opening, worked out when first asked for: a run that
  // never asks reads no time zone.
  std::uint32_t SavedStamp() const;
  // The object's fields by the names its model gives them; BufSize only tests read, to see
  // the buffer Init allocated.
  std::int64_t Position() const { return position_; }
  std::uint16_t BufSize() const { return buf_size_; }
  std::uint8_t StampMode() const { return stamp_mode_; }
  std::uint16_t LastError() const { return last_error_; }
  bool IsOpen() const { return file_ != nullptr; }
  bool HasBuffer() const { return buffer_ != nullptr; }

 private:
  bool Fail(int result);          // LastError := 10000 + result; false
  bool FileFailed(int result);    // the same for a result of the file, with its reason
  bool UpdateFailed(int result);  // the same for a result of the update, while there is one
  bool SeekOk(std::int64_t pos);
  bool ReadChunk(std::int64_t offset, std::size_t count, std::size_t& delivered);
  bool FindInWindows(FileScan& scan, const std::uint8_t* id, std::uint16_t id_len);
  // The windows of one sweep of FindInWindows: window i (0 the highest) holds the occurrences
  // that start in [start[i + 1], start[i]), and looks overlap bytes past its top for them;
  // streams: in how many parts side by side a whole sweep is looked at.
  struct Sweep {
    const std::int64_t* start;
    std::int64_t windows;
    std::int64_t overlap;
    int streams;
  };
  static constexpr std::int64_t kMostSweepWindows = 64;
  static constexpr int kMostStreams = 4;
  bool LowestInSweep(FileScan& scan, const Sweep& sweep, const std::uint8_t* id,
                     std::uint16_t id_len, std::int64_t& at);
  bool LowestAbove(FileScan& scan, const Sweep& sweep, std::int64_t from, const std::uint8_t* id,
                   std::uint16_t id_len, std::int64_t& at);
  bool FindFirstIn(FileScan& scan, std::int64_t from, std::int64_t to, const std::uint8_t* id,
                   std::uint16_t id_len, std::int64_t& at);

  std::unique_ptr<TargetFile> file_;
  std::unique_ptr<FileUpdate> update_;
  std::optional<FileTime> saved_time_;  // exact, for kStampRestore; none if unreadable
  mutable std::optional<std::uint32_t> saved_stamp_;
  std::int64_t position_ = 0;
  std::int64_t searched_size_ = 0;
  bool write_reached_file_ = false;
  bool search_cancelled_ = false;
  SearchCancel* cancel_ = nullptr;
  std::uint16_t buf_size_ = 0;
  std::uint8_t stamp_mode_ = kStampSystem;
  std::uint16_t last_error_ = 0;
  std::string reason_;
  OpenReport last_open_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  TargetOpener& opener_;
};

}  // namespace patchfile
