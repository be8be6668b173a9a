#include "patchfile/buffered_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "patchfile/patch_file.h"

namespace patchfile {

BufferedScan::BufferedScan(TargetFile& file, std::uint8_t* buffer, std::size_t size,
                           std::size_t window, std::int64_t held_from, std::size_t held)
    : file_(file),
      buffer_(buffer),
      size_(size),
      window_(window),
      held_from_(held_from),
      held_(held),
      way_(BestMatchWay()) {}

int BufferedScan::FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                            std::int64_t& at) {
  at = -1;
  if (from < 0 || to < from || static_cast<std::uint64_t>(to - from) > size_) return EINVAL;
  const auto count = static_cast<std::size_t>(to - from);
  // The part at the top that the buffer holds from the last read, if the stretch ends in it.
  std::size_t kept = 0;
  if (from <= held_from_ && to > held_from_ &&
      to <= held_from_ + static_cast<std::int64_t>(held_)) {
    kept = static_cast<std::size_t>(to - held_from_);
  }
  const std::size_t fresh = count - kept;
  std::memmove(buffer_ + fresh, buffer_, kept);
  held_ = 0;  // until the read has come in whole
  std::size_t delivered = 0;
  if (fresh > 0) {
    if (int result = file_.ReadAt(from, buffer_, fresh, delivered)) return result;
  }
  held_from_ = from;
  held_ = delivered + (delivered == fresh ? kept : 0);
  if (delivered < fresh) return kShortReadResult;  // the buffer no longer holds one stretch
  const std::ptrdiff_t hit =
      FirstMatchBy(way_, buffer_, count, static_cast<const std::uint8_t*>(needle), len);
  if (hit >= 0) at = from + hit;
  return 0;
}

}  // namespace patchfile
