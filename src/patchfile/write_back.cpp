#include "patchfile/write_back.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace patchfile {
namespace {

WriteBackResult Written() {
  return {WriteBackResult::Kind::Written, 0, {}};
}
WriteBackResult Changed() {
  return {WriteBackResult::Kind::Changed, 0, {}};
}
WriteBackResult Failed(int result, std::string words) {
  return {WriteBackResult::Kind::Failed, static_cast<std::uint16_t>(kIoErrorOffset + result),
          std::move(words)};
}
WriteBackResult Failed(const FileUpdate& files, int result) {
  return Failed(result, files.Words());
}
WriteBackResult Failed(PatchFile& target, std::uint16_t error) {
  return {WriteBackResult::Kind::Failed, error, target.ErrorReason()};
}

std::int64_t WritePos(const BlockUpdate& update) {
  return update.at + static_cast<std::int64_t>(update.offset);
}

// A pwrite past a truncated end would silently extend the file, and a file rewritten
// meanwhile would be patched blind: its size and the checked bytes must be as they were.
// Gives the result that stops the write-back, or nothing.
std::optional<WriteBackResult> Unchanged(PatchFile& target, const BlockUpdate& update) {
  std::int64_t size = 0;
  target.ReadSize(size);
  if (const std::uint16_t error = target.TakeError()) return Failed(target, error);
  if (size != update.file_size) return Changed();
  std::vector<std::uint8_t> now(update.as_read.size());
  target.ReadBlockAt(update.at, now.data(), static_cast<std::uint16_t>(now.size()));
  if (const std::uint16_t error = target.TakeError()) return Failed(target, error);
  if (!std::equal(now.begin(), now.end(), update.as_read.begin())) return Changed();
  return std::nullopt;
}

// In place: the write, synced; on failure a file that took some of the bytes gets the old
// ones back (best effort), so that it is not left half-patched. One that took none is as it
// was and is not written again.
WriteBackResult WriteInPlace(PatchFile& target, const BlockUpdate& update) {
  const auto count = static_cast<std::uint16_t>(update.new_bytes.size());
  target.WriteBlockAt(WritePos(update), update.new_bytes.data(), count);
  const std::uint16_t error = target.TakeError();
  if (error == 0) return Written();
  WriteBackResult failed = Failed(target, error);
  if (target.WriteReachedFile()) {
    target.WriteBlockAt(WritePos(update), update.as_read.data() + update.offset, count);
    target.TakeError();
  }
  return failed;
}

// A complete copy with the new bytes, made where no other user can reach it, given all the
// file has, swapped with the file at the name in one step. The name holds the old file or the
// new one at every instant, each whole; a file put at the name meanwhile (an upgrade) comes
// out of the swap instead of the file read, and goes back.
WriteBackResult Replace(FileUpdate& files, const BlockUpdate& update) {
  if (int err = files.MakeCopy()) return Failed(files, err);
  std::size_t done = 0;
  if (int err = files.WriteCopy(WritePos(update), update.new_bytes.data(), update.new_bytes.size(),
                                done)) {
    return Failed(files, err);
  }
  if (done < update.new_bytes.size()) return Failed(kShortWriteResult, {});
  if (int err = files.FinishCopy()) return Failed(files, err);
  if (int err = files.Exchange()) return Failed(files, err);
  int err = files.CheckExchanged();
  if (err == 0) err = files.SyncFolder();
  if (err != 0) {
    WriteBackResult failed = Failed(files, err);
    if (files.ExchangeBack() == 0) {
      files.SyncFolder();
    } else {
      failed.words = files.Words();
    }
    return failed;
  }
  files.Commit();
  return Written();
}

}  // namespace

// Check, lock, write or replace, sync, restore. Nothing is written before the lock is held
// and the file is found as it was read; on any failure the file keeps its old bytes.
WriteBackResult WriteBack(PatchFile& target, const BlockUpdate& update, WriteBackNotices& notices) {
  FileUpdate* const files = target.BeginUpdate();
  if (files == nullptr) return Failed(target, target.TakeError());
  struct EndUpdateOnReturn {
    PatchFile& target;
    ~EndUpdateOnReturn() { target.EndUpdate(); }
  } end_update{target};

  // The file may be written: opened for writing again, unless a program runs from it.
  int err = files->OpenForWriting();
  const bool running = err == ETXTBSY;
  if (err != 0 && !running) return Failed(*files, err);
  // Every other write-back of the file waits for this one from here on.
  err = files->Lock([&](std::string_view holder) { notices.WaitingForLock(holder); });
  if (err == ECANCELED) return {WriteBackResult::Kind::Cancelled, 0, {}};
  if (err != 0) return Failed(*files, err);
  // Whoever held the lock may have changed the file, or put another in its place. And the
  // lock of a file that no longer stands at the name keeps no other run away: until this
  // holds, nothing beside the file is touched, or another run's live folder could go.
  if (int name_err = files->CheckAtName()) return Failed(*files, name_err);
  Leftovers leftovers;
  if (int leftover_err = files->RemoveLeftovers(leftovers)) return Failed(*files, leftover_err);
  for (const std::string& name : leftovers.removed) notices.RemovedLeftover(name);
  for (const Leftovers::Kept& kept : leftovers.kept) notices.KeptLookalike(kept.name, kept.why);
  for (const Leftovers::Kept& stuck : leftovers.stuck) notices.StuckLeftover(stuck.name, stuck.why);
  if (std::optional<WriteBackResult> stop = Unchanged(target, update)) return *stop;

  // A running program's file cannot be written; one with set-id bits or a capability is not,
  // where its folder takes a copy: a write clears them, and a run killed before they were
  // set again would lose them.
  bool privileged = false;
  if (int privileges_err = files->CarriesPrivileges(privileged)) {
    return Failed(*files, privileges_err);
  }
  if (running || privileged) {
    const int replaceable = files->CheckReplaceable();
    if (replaceable == 0) {
      notices.BeforeWrite();
      return Replace(*files, update);
    }
    if (running) return Failed(*files, replaceable);
  }
  notices.BeforeWrite();
  return WriteInPlace(target, update);
}

}  // namespace patchfile
