#include "patchfile/patch_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "patchfile/buffered_scan.h"
#include "patchfile/first_match.h"

namespace patchfile {

dos::InitResult PatchFile::Init(std::string_view name, std::uint8_t stamp_mode, Access access) {
  return Init(name, stamp_mode, kDefaultBufSize, access);
}

dos::InitResult PatchFile::Init(std::string_view name, std::uint8_t stamp_mode,
                                std::uint16_t buf_size, Access access) {
  update_.reset();
  file_.reset();  // a file from an earlier Init goes as the system would close it
  stamp_mode_ = stamp_mode;
  position_ = 0;
  buffer_.reset();
  last_error_ = 0;
  buf_size_ = buf_size;
  saved_stamp_.reset();
  saved_time_.reset();
  reason_.clear();
  last_open_ = {};
  if (buf_size < kMinBufSize) return dos::InitResult::Failed(dos::kStatusNoMemory);
  buffer_.reset(new (std::nothrow) std::uint8_t[buf_size]);
  if (!buffer_) return dos::InitResult::Failed(dos::kStatusNoMemory);
  // The whole name opens the file: cut, a long path could name another one.
  int result = opener_.Open(name, access, file_);
  last_open_ = opener_.LastReport();
  if (result == 0 && !file_) result = EIO;  // an opener that gave nothing
  if (result != 0) {
    file_.reset();
    buffer_.reset();
    reason_ = last_open_.refusal;
    return dos::InitResult::Failed(static_cast<std::uint16_t>(result));
  }
  FileTime time;
  if (file_->GetModTime(time) == 0) saved_time_ = time;
  return dos::InitResult::Done();
}

std::uint32_t PatchFile::SavedStamp() const {
  if (!saved_stamp_ && saved_time_) saved_stamp_ = PackDosStamp(*saved_time_);
  return saved_stamp_.value_or(0);
}

bool PatchFile::Fail(int result) {
  last_error_ = static_cast<std::uint16_t>(kIoErrorOffset + result);
  return false;
}

bool PatchFile::FileFailed(int result) {
  reason_ = file_->LastRefusal();
  return Fail(result);
}

bool PatchFile::ReadChunk(std::int64_t offset, std::size_t count, std::size_t& delivered) {
  const int result = file_->ReadAt(offset, buffer_.get(), count, delivered);
  return result == 0 || FileFailed(result);
}

// Chunks are taken from the end of the file towards its start. Each further chunk is the step
// bytes before the previous one followed by that one's first id_len bytes, so a match
// straddling a chunk start lies whole in the next chunk. The first chunk holding a match
// decides, and within it the lowest offset. The first chunk is read into the buffer; the rest
// comes from a chunk source: the file's own bulk access where it offers one, else reads into
// the same buffer.
bool PatchFile::FindString(const void* id, std::uint16_t id_len, std::int64_t start_ofs) {
  position_ = 0;
  last_error_ = 0;
  reason_.clear();
  search_cancelled_ = false;
  if (!file_ || !buffer_) return Fail(EBADF);
  // The chunks would not move (or would go wrong): such an ID cannot be searched for, and
  // saying "absent" would be a wrong answer.
  if (id_len >= buf_size_) return Fail(EINVAL);
  const auto* const key = static_cast<const std::uint8_t*>(id);
  // A negative count of bytes to leave out leaves out none.
  const std::int64_t leave_out = std::max<std::int64_t>(start_ofs, 0);

  std::int64_t size = 0;
  if (int result = file_->Size(size)) return FileFailed(result);
  searched_size_ = size;
  // The search covers [0, end); leaving out more than the file leaves nothing to search.
  const std::int64_t end = std::max<std::int64_t>(size - leave_out, 0);
  position_ = std::max<std::int64_t>(end - buf_size_, 0);
  // A short file read from its start is cut at end too: the left-out bytes stay out.
  const std::size_t first = position_ > 0 ? buf_size_ : std::clamp<std::int64_t>(end, 0, buf_size_);
  std::size_t n = 0;
  if (!ReadChunk(position_, first, n)) return false;
  // The plain way: an area in the last chunk, the common case, costs no question to the
  // processor about its vectors.
  const std::ptrdiff_t hit = FirstMatchBy(MatchWay::kPlain, buffer_.get(), n, key, id_len);
  if (hit >= 0) {
    position_ += hit;
    return true;
  }
  if (position_ == 0) return false;
  // Bytes missing before the end of the file: it shrank under the search.
  if (n < first) return Fail(kShortReadResult);
  // An empty ID is never found, but the file is read through, chunk by chunk.
  std::unique_ptr<FileScan> bulk = id_len > 0 ? file_->StartScan() : nullptr;
  if (bulk) return FindInWindows(*bulk, key, id_len);
  BufferedScan reads(*file_, buffer_.get(), buf_size_, buf_size_ - id_len, position_, n);
  return FindInWindows(reads, key, id_len);
}

// The chunks after the first, through the file's bulk access. With p0 the first chunk's
// start, chunk j >= 1 starts at p_j = max(p0 - j * step, 0) and ends id_len bytes after
// p_{j-1}, so it holds the occurrences that start in [p_j, p_{j-1}]; one at p_{j-1} itself is
// chunk j - 1's already. The first chunk holding an occurrence decides, and in it the lowest
// one wins. Windows of whole chunks are searched in sweeps from the end towards the start: in
// the first sweep holding an occurrence the lowest one, f, is taken; while a chunk between
// the sweep's top and f's own chunk could hold one, the search goes on from the start of the
// chunk just above f's. What stands at the end is the lowest occurrence in the first chunk
// holding any (it is the lowest from a start at or below that chunk's), which is exactly
// what the chunk-by-chunk search finds. A sweep is one window, or several looked at from the
// lowest up (the lowest occurrence is in the first one holding any; LowestInSweep), as many
// as the scan's longest sweep holds, each next sweep four times as many windows as the one
// before: a file that reads ahead of a search going upwards reads a long sweep as a stream or
// two, and a search that finds early looks at little. A search that finds nothing looks at every
// byte once, but for the id_len - 1 bytes that two windows share. A Break asked for ends the search
// between windows.
bool PatchFile::FindInWindows(FileScan& scan, const std::uint8_t* id, std::uint16_t id_len) {
  const std::int64_t p0 = position_;
  const std::int64_t len = id_len;
  const std::int64_t step = buf_size_ - len;
  auto bytes = [](std::size_t n) {
    return static_cast<std::int64_t>(std::min<std::size_t>(n, std::size_t{1} << 40));
  };
  const std::int64_t window = bytes(scan.Window());
  const std::int64_t chunks_per_window = std::max<std::int64_t>(window / step, 1);
  const std::int64_t most_windows = std::clamp<std::int64_t>(
      bytes(scan.LongestSweep()) / std::max<std::int64_t>(window, 1), 1, kMostSweepWindows);
  const auto alignment =
      static_cast<std::int64_t>(std::clamp<std::size_t>(scan.Alignment(), 1, std::size_t{1} << 40));
  const int streams = std::clamp(scan.Streams(), 1, kMostStreams);
  auto chunk_start = [&](std::int64_t j) { return std::max<std::int64_t>(p0 - j * step, 0); };
  // The first chunk that holds an occurrence at f (f < p0).
  auto chunk_of = [&](std::int64_t f) { return (p0 - f + step - 1) / step; };
  // The last chunk of the window below chunk top: as many as the window holds, fewer where
  // that lets the window start at the chunk start just below a multiple of the scan's
  // alignment, which the file looks at for less. Only which chunks share a window changes.
  auto window_bottom = [&](std::int64_t top) {
    const std::int64_t bottom = top + chunks_per_window;
    const std::int64_t start = chunk_start(bottom);
    if (alignment == 1 || start == 0) return bottom;
    const std::int64_t aligned = (start + alignment - 1) / alignment * alignment;
    const std::int64_t nearer = bottom - (aligned - start) / step;
    return nearer > top ? nearer : bottom;
  };
  // An empty ID shares nothing between chunks.
  const std::int64_t overlap = std::max<std::int64_t>(len - 1, 0);

  // Window i of a sweep holds the occurrences that start in [start[i + 1], start[i]).
  std::array<std::int64_t, kMostSweepWindows + 1> start{};
  std::int64_t windows = 1;
  for (std::int64_t top = 0; chunk_start(top) > 0;) {  // chunks up to top are searched
    std::int64_t n = 0, bottom = top;
    for (start[0] = chunk_start(top); n < windows && start[n] > 0; ++n) {
      bottom = window_bottom(bottom);
      start[n + 1] = chunk_start(bottom);
    }
    const Sweep sweep{start.data(), n, overlap, streams};
    std::int64_t f = -1;
    if (!LowestInSweep(scan, sweep, id, id_len, f)) return false;
    if (f < 0) {
      top = bottom;
      windows = std::min(windows * 4, most_windows);
      continue;
    }
    for (std::int64_t c = chunk_of(f); c > top + 1;) {
      std::int64_t g = -1;
      if (!LowestAbove(scan, sweep, chunk_start(c - 1), id, id_len, g)) return false;
      if (g < 0) break;
      f = g;
      c = chunk_of(f);
    }
    position_ = f;
    return true;
  }
  position_ = 0;
  return false;
}

// The lowest occurrence in the sweep: its windows are looked at in parts side by side (as
// many as the scan asks for and the sweep has windows), each part from its lowest window up, a
// window of each part in turn. The lowest part that holds an occurrence has it, at its first
// window that holds one; the parts above one that found stop there. A Break ends the search
// before each window.
bool PatchFile::LowestInSweep(FileScan& scan, const Sweep& sweep, const std::uint8_t* id,
                              std::uint16_t id_len, std::int64_t& at) {
  at = -1;
  const std::int64_t n = sweep.windows;
  const auto parts = static_cast<int>(std::clamp<std::int64_t>(sweep.streams, 1, n));
  // Part p's windows, counted from the sweep's lowest: [p * n / parts, (p + 1) * n / parts).
  std::array<std::int64_t, kMostStreams> next{};
  std::array<std::int64_t, kMostStreams> found{};
  for (int p = 0; p < parts; ++p) {
    next[p] = p * n / parts;
    found[p] = -1;
  }
  int searched = parts;  // the parts below this one are still searched
  for (bool looked = true; looked;) {
    looked = false;
    for (int p = 0; p < searched; ++p) {
      if (next[p] == (p + 1) * n / parts) continue;  // looked through
      if (cancel_ != nullptr && cancel_->Requested()) {
        search_cancelled_ = true;
        return Fail(EINTR);
      }
      looked = true;
      const std::int64_t i = n - 1 - next[p]++;
      if (!FindFirstIn(scan, sweep.start[i + 1], sweep.start[i] + sweep.overlap, id, id_len,
                       found[p])) {
        return false;
      }
      if (found[p] >= 0) searched = p;
    }
  }
  for (int p = 0; p < parts && at < 0; ++p) at = found[p];
  return true;
}

// The lowest occurrence at or above from in the sweep, looked for in its windows (from the
// part at from on) from the lowest up: the first that holds one has it. A Break ends the
// search before each window but the first.
bool PatchFile::LowestAbove(FileScan& scan, const Sweep& sweep, std::int64_t from,
                            const std::uint8_t* id, std::uint16_t id_len, std::int64_t& at) {
  at = -1;
  bool first = true;
  for (std::int64_t i = sweep.windows - 1; i >= 0 && at < 0; --i) {
    if (sweep.start[i] <= from) continue;  // it holds nothing at or above from
    if (!first && cancel_ != nullptr && cancel_->Requested()) {
      search_cancelled_ = true;
      return Fail(EINTR);
    }
    first = false;
    const std::int64_t lo = std::max(sweep.start[i + 1], from);
    if (!FindFirstIn(scan, lo, sweep.start[i] + sweep.overlap, id, id_len, at)) return false;
  }
  return true;
}

bool PatchFile::FindFirstIn(FileScan& scan, std::int64_t from, std::int64_t to,
                            const std::uint8_t* id, std::uint16_t id_len, std::int64_t& at) {
  position_ = from;  // where the step began, should it fail
  if (int result = scan.FindFirst(from, to, id, id_len, at)) return FileFailed(result);
  // An answer outside the stretch asked for would be a wrong result, not a find.
  if (at != -1 && (at < from || at > to - id_len)) return Fail(EIO);
  return true;
}

// The seek of a block transfer: it fails for a closed file or a negative offset.
bool PatchFile::SeekOk(std::int64_t pos) {
  reason_.clear();
  if (!file_) return Fail(EBADF);
  return pos >= 0 || Fail(EINVAL);
}

void PatchFile::ReadBlockAt(std::int64_t pos, void* data, std::uint16_t count) {
  if (!SeekOk(pos)) return;
  std::size_t done = 0;
  if (int result = file_->ReadAt(pos, data, count, done)) {
    FileFailed(result);
  } else if (done < count) {
    Fail(kShortReadResult);
  } else {
    last_error_ = 0;
  }
}

void PatchFile::WriteBlockAt(std::int64_t pos, const void* data, std::uint16_t count) {
  write_reached_file_ = false;
  if (!SeekOk(pos)) return;
  std::size_t done = 0;
  const int result = update_ ? update_->WriteInPlace(pos, data, count, done)
                             : file_->WriteAt(pos, data, count, done);
  write_reached_file_ = done > 0;
  if (result != 0) {
    UpdateFailed(result);
  } else if (done < count) {
    Fail(kShortWriteResult);
  } else if (int sync = update_ ? update_->SyncInPlace() : file_->Sync()) {
    UpdateFailed(sync);  // not on disk: not a success
  } else {
    last_error_ = 0;
  }
}

bool PatchFile::UpdateFailed(int result) {
  if (!update_) return FileFailed(result);
  reason_ = update_->Words();
  return Fail(result);
}

FileUpdate* PatchFile::BeginUpdate() {
  reason_.clear();
  update_.reset();
  if (!file_) {
    Fail(EBADF);
  } else if (int result = file_->StartUpdate(update_)) {
    update_.reset();
    FileFailed(result);
  } else if (!update_) {
    Fail(EIO);  // a file that gave nothing
  } else {
    last_error_ = 0;
  }
  return update_.get();
}

void PatchFile::ReadSize(std::int64_t& size) {
  reason_.clear();
  if (!file_) {
    Fail(EBADF);
  } else if (int result = file_->Size(size)) {
    FileFailed(result);
  } else {
    last_error_ = 0;
  }
}

std::uint16_t PatchFile::TakeError() {
  return std::exchange(last_error_, 0);
}

void PatchFile::Done() {
  buffer_.reset();
  update_.reset();
  if (!file_) {
    last_error_ = EBADF;
    return;
  }
  // Set while the file is open, before the close; a failure here is not reported.
  if (saved_time_) {
    if (stamp_mode_ == kStampRestore) {
      file_->SetModTime(*saved_time_);
    } else if (stamp_mode_ == kStampToday) {
      saved_stamp_ = WithTodaysDate(SavedStamp());
      file_->SetModTime(UnpackDosStamp(*saved_stamp_));
    }
  }
  last_error_ = static_cast<std::uint16_t>(file_->Close());
  file_.reset();
}

}  // namespace patchfile
