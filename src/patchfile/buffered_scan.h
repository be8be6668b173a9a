#pragma once
#include <cstddef>
#include <cstdint>

#include "patchfile/file_scan.h"
#include "patchfile/first_match.h"
#include "patchfile/target_file.h"

namespace patchfile {

// The chunk source of a file that offers no bulk access: the stretches asked for are read
// into the search's one buffer. A stretch that ends inside the one read before it (the next
// chunk down) keeps that shared part in memory and reads only the bytes before it, so that no
// byte is read twice and the reads are exactly the chunks of the plain backward search.
class BufferedScan final : public FileScan {
 public:
  // The buffer of size bytes holds [held_from, held_from + held) of file already (the first
  // chunk). window: what one FindFirst should cover, the new bytes of one chunk.
  BufferedScan(TargetFile& file, std::uint8_t* buffer, std::size_t size, std::size_t window,
               std::int64_t held_from, std::size_t held);

  std::size_t Window() const override { return window_; }
  // A stretch longer than the buffer is EINVAL; bytes missing before the file's end (it shrank
  // under the search) give kShortReadResult.
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override;

 private:
  TargetFile& file_;
  std::uint8_t* const buffer_;
  const std::size_t size_;
  const std::size_t window_;
  std::int64_t held_from_;
  std::size_t held_;
  const MatchWay way_;
};

}  // namespace patchfile
