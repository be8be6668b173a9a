#pragma once
#include <cstddef>
#include <cstdint>

namespace patchfile {

// The chunk source of a search: a long scan of a file's bytes, for searches that move towards
// the start of the file. The system's files map a bounded window of the file (page-cache
// pages, no heap), which the kernel reads ahead of where the file is cold. The scan ends when
// the object goes: its window is let go. It ends before its file is closed or updated.
class FileScan {
 public:
  virtual ~FileScan() = default;

  // The most bytes one FindFirst call should cover.
  virtual std::size_t Window() const = 0;
  // The most bytes a search should look at from the bottom up in windows of Window() bytes
  // before it jumps back down: a file whose reading ahead serves an upward search (and starts
  // afresh at each jump) wants long ones. Window() where the file has no such preference.
  virtual std::size_t LongestSweep() const { return Window(); }
  // In how many parts side by side the search should look at a sweep, a window of each in
  // turn: a file that reads ahead of each part keeps more reads in flight. 1 where the file
  // has no such preference.
  virtual int Streams() const { return 1; }
  // Stretches that start just below a multiple of this offset (and end just above one) cost
  // the file least to look at; 1 when the file has no such preference.
  virtual std::size_t Alignment() const { return 1; }
  // at := the lowest offset o, from <= o and o + len <= to, at which the len bytes at needle
  // stand in the file, or -1 if there is none (an empty needle is never found). 0 or the
  // errno value: EIO when the file went short under the window, EBADF once it is closed.
  virtual int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                        std::int64_t& at) = 0;
};

// Asked between the windows of a long search whether to give it up (a Break came).
class SearchCancel {
 public:
  virtual ~SearchCancel() = default;
  virtual bool Requested() = 0;
};

}  // namespace patchfile
