#include "driver/driver.h"

#include <algorithm>
#include <array>

#include "driver/messages.h"
#include "driver/target_name.h"
#include "host/break_flag.h"
#include "host/dos_text.h"
#include "host/signals_held.h"

namespace driver {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitBreak = 255;

}  // namespace

Driver::Driver(host::MessageLines& lines, EditStep edit, host::TargetOpener* opener)
    : lines_(lines), edit_(std::move(edit)) {
  if (opener != nullptr) target_.SetOpener(*opener);
}

void Driver::WriteOutcome(const Outcome& outcome) {
  lines_.WriteLine(outcome.line);
  if (!outcome.reason.empty()) lines_.WriteLine(host::Printable(outcome.reason));
}

std::optional<int> Driver::BreakEnd() {
  if (!host::BreakPending()) return std::nullopt;
  lines_.WriteLine(messages::kBreak);
  return kExitBreak;
}

int Driver::SayAndEnd(const Outcome& outcome) {
  WriteOutcome(outcome);
  return BreakEnd().value_or(outcome.exit_code);
}

int Driver::SayAndEnd(std::string_view line, int exit_code) {
  return SayAndEnd({std::string(line), {}, exit_code});
}

int Driver::Main(int argc, const char* const* argv) {
  if (argc < 2 || argv[1][0] == '\0') return SayAndEnd(messages::kSyntax, kExitOk);
  target_name_ = BuildTargetName(argv[1]);
  if (auto end = OpenTarget(BuildOpenName(argv[1]))) return *end;
  if (auto end = LocateColors(target_name_)) return *end;
  const EditResult edit = edit_(target_name_, colors_buffer_);
  if (edit.kind == EditResult::Kind::EndRun) {
    if (edit.line.empty()) return edit.exit_code;
    return SayAndEnd(edit.line, edit.exit_code);
  }
  return UpdateColors(edit.kind == EditResult::Kind::Accepted);
}

std::optional<int> Driver::OpenTarget(std::string_view open_name) {
  if (target_.Init(open_name, patchfile::StampSystem)) return std::nullopt;
  // Only the file layer's own refusals (a file of the kernel's) come with a reason so far.
  return SayAndEnd({std::string(messages::kInitFailed), target_.ErrorReason(), kExitError});
}

std::optional<int> Driver::LocateColors(std::string_view name) {
  const std::string_view id = colors::OwnColorsBlockId();
  if (!target_.FindString(id.data(), static_cast<std::uint16_t>(id.size()), 0)) {
    return SayAndEnd(messages::NoConfigArea(host::Printable(name)), kExitError);
  }
  target_.ReadBlockAt(target_.FoundPos() + static_cast<std::int64_t>(id.size()),
                      colors_buffer_.data(), colors::kColorsBlockSize);
  if (target_.TakeError() != 0)
    return SayAndEnd(messages::LocateFailed(host::Printable(name)), kExitError);
  block_as_read_ = colors_buffer_;
  return std::nullopt;
}

// A pwrite past a truncated end would silently extend the file, and a file rewritten
// meanwhile would be patched blind: the ID and the block must still be where they were.
bool Driver::TargetUnchangedSinceRead() {
  const std::string_view id = colors::OwnColorsBlockId();
  std::array<std::uint8_t, colors::kConfigAreaSize - 1> now{};
  target_.ReadBlockAt(target_.FoundPos(), now.data(), static_cast<std::uint16_t>(now.size()));
  if (target_.TakeError() != 0) return false;
  return std::equal(id.begin(), id.end(), now.begin()) &&
         std::equal(block_as_read_.begin(), block_as_read_.end(), now.begin() + id.size());
}

// Writes the accepted block where it was read; on any failure the file keeps its old bytes.
// Gives the outcome line and the exit code.
Driver::Outcome Driver::WriteBack(const std::string& name) {
  if (!TargetUnchangedSinceRead()) return {messages::UpdateFailed(name), {}, kExitError};
  const std::int64_t block_pos =
      target_.FoundPos() + static_cast<std::int64_t>(colors::OwnColorsBlockId().size());
  target_.WriteBlockAt(block_pos, colors_buffer_.data(), colors::kColorsBlockSize);
  if (target_.TakeError() == 0) return {messages::Updated(name), {}, kExitOk};
  // Best effort: put the old bytes back so the file is not left half-patched.
  target_.WriteBlockAt(block_pos, block_as_read_.data(), colors::kColorsBlockSize);
  target_.TakeError();
  return {messages::UpdateFailed(name), {}, kExitError};
}

int Driver::UpdateColors(bool accepted) {
  const std::string name = host::Printable(target_name_);
  Outcome outcome{messages::NotUpdated(name), {}, kExitOk};
  {
    // No signal may end the run between the check, the write, a restore and the line that
    // tells which of them happened: what comes meanwhile arrives after the line.
    const host::SignalsHeld held;
    if (accepted) outcome = WriteBack(name);
    WriteOutcome(outcome);
  }
  if (auto end = BreakEnd()) return *end;  // Ctrl+C: no further step, not even the close
  target_.Done();
  return outcome.exit_code;
}

}  // namespace driver
