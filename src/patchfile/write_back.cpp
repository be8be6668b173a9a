#include "patchfile/write_back.h"

#include <algorithm>
#include <vector>

namespace patchfile {
namespace {

WriteBackResult Failed(PatchFile& target, std::uint16_t error) {
  return {WriteBackResult::Kind::Failed, error, target.ErrorReason()};
}

WriteBackResult Changed() {
  return {WriteBackResult::Kind::Changed, 0, {}};
}

// A pwrite past a truncated end would silently extend the file, and a file rewritten
// meanwhile would be patched blind: its size and the checked bytes must be as they were.
// Gives the result that stops the write-back, or nothing.
std::optional<WriteBackResult> Unchanged(PatchFile& target, const BlockUpdate& update) {
  std::int64_t size = 0;
  target.ReadSize(size);
  if (const std::uint16_t error = target.TakeError()) return Failed(target, error);
  if (size != target.SearchedSize()) return Changed();
  std::vector<std::uint8_t> now(update.as_read.size());
  target.ReadBlockAt(update.at, now.data(), static_cast<std::uint16_t>(now.size()));
  if (const std::uint16_t error = target.TakeError()) return Failed(target, error);
  if (!std::equal(now.begin(), now.end(), update.as_read.begin())) {
    return Changed();
  }
  return std::nullopt;
}

}  // namespace

// Check, lock, write, sync, restore. The check, the write, its sync and a restore happen in
// one update, which other runs' updates of the file wait for; on any failure the file keeps
// its old bytes.
WriteBackResult WriteBack(PatchFile& target, const BlockUpdate& update) {
  target.BeginUpdate();
  if (const std::uint16_t error = target.TakeError()) return Failed(target, error);
  struct EndUpdateOnReturn {
    PatchFile& target;
    ~EndUpdateOnReturn() { target.EndUpdate(); }
  } end_update{target};
  if (std::optional<WriteBackResult> stop = Unchanged(target, update)) return *stop;

  const std::int64_t pos = update.at + static_cast<std::int64_t>(update.offset);
  const auto count = static_cast<std::uint16_t>(update.new_bytes.size());
  target.WriteBlockAt(pos, update.new_bytes.data(), count);  // synced when it succeeds
  const std::uint16_t error = target.TakeError();
  if (error == 0) return {WriteBackResult::Kind::Written, 0, {}};
  WriteBackResult failed = Failed(target, error);
  // Best effort: a file that took some of the bytes gets the old ones back, so that it is not
  // left half-patched. One that took none is as it was and is not written again.
  if (target.WriteReachedFile()) {
    target.WriteBlockAt(pos, update.as_read.data() + update.offset, count);
    target.TakeError();
  }
  return failed;
}

}  // namespace patchfile
