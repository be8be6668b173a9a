#include "driver/driver.h"

#include <algorithm>
#include <array>

#include "driver/messages.h"
#include "patchfile/write_back.h"
#include "term/dos_text.h"
#include "term/target_name.h"

namespace driver {

namespace {

// Opens file by its whole name; the outcome when it cannot be opened.
std::optional<Outcome> Open(patchfile::PatchFile& file, std::string_view open_name,
                            patchfile::Access access) {
  const term::InitResult opened = file.Init(open_name, patchfile::kStampSystem, access);
  if (opened) return std::nullopt;
  return Outcome{std::string(messages::kInitFailed),
                 messages::OpenFailed(file.LastOpen(), opened.Status()), kExitError};
}

// A search that a Break ended: no line of its own, the run ends as a Break before the screen.
Outcome SearchBrokenOutcome() {
  return {{}, {}, kExitBreak};
}

bool SearchBroken(const Outcome& end) {
  return end.line.empty() && end.exit_code == kExitBreak;
}

// Finds the area in file and reads its block into block; the outcome when either fails.
// name is the TargetName the lines show.
std::optional<Outcome> Locate(patchfile::PatchFile& file, std::string_view name,
                              colors::ColorsBlock& block) {
  const std::string_view id = colors::OwnColorsBlockId();
  if (!file.FindString(id.data(), static_cast<std::uint16_t>(id.size()), 0)) {
    const std::uint16_t error = file.TakeError();
    if (file.SearchCancelled()) return SearchBrokenOutcome();
    return Outcome{messages::NoConfigArea(term::Printable(name)),
                   error != 0 ? messages::IoFailed(file.ErrorReason(), error)
                              : messages::NoArea(file.SearchedSize()),
                   kExitError};
  }
  const std::int64_t block_pos = file.FoundPos() + static_cast<std::int64_t>(id.size());
  file.ReadBlockAt(block_pos, block.data(), colors::kColorsBlockSize);
  if (const std::uint16_t error = file.TakeError()) {
    const std::int64_t follows = file.SearchedSize() - block_pos;
    const bool cut_short = error == patchfile::kIoErrorOffset + patchfile::kShortReadResult &&
                           follows < static_cast<std::int64_t>(colors::kColorsBlockSize);
    return Outcome{
        messages::LocateFailed(term::Printable(name)),
        cut_short ? messages::ShortBlock(follows) : messages::IoFailed(file.ErrorReason(), error),
        kExitError};
  }
  return std::nullopt;
}

// The outcome line and reason for how the write-back ended.
Outcome OutcomeOf(const patchfile::WriteBackResult& result, const std::string& name) {
  switch (result.kind) {
    case patchfile::WriteBackResult::Kind::Written:
      return {messages::Updated(name), {}, kExitOk};
    case patchfile::WriteBackResult::Kind::Changed:
      return {messages::UpdateFailed(name), std::string(messages::kChangedSinceRead), kExitError};
    case patchfile::WriteBackResult::Kind::Cancelled:
      return {messages::NotUpdated(name), {}, kExitOk};
    case patchfile::WriteBackResult::Kind::Failed:
      break;
  }
  return {messages::UpdateFailed(name), messages::IoFailed(result.words, result.error), kExitError};
}

// The lines a write-back writes as it goes; outside text in them shows in printable form.
class WriteBackLines : public patchfile::WriteBackNotices {
 public:
  WriteBackLines(term::MessageLines& lines, std::string_view name) : lines_(lines), name_(name) {}
  void WaitingForLock(std::string_view holder) override {
    lines_.WriteLine(messages::WaitingForLock(name_, term::Printable(holder)));
  }
  void RemovedLeftover(std::string_view name) override {
    lines_.WriteLine(messages::RemovedLeftover(term::Printable(name)));
  }

 private:
  term::MessageLines& lines_;
  std::string_view name_;
};

}  // namespace

Driver::Driver(RunOutput output, patchfile::TargetOpener& files, EditStep edit, RunSignals& signals)
    : lines_(output.lines),
      data_(output.data),
      version_(output.version),
      files_(files),
      edit_(std::move(edit)),
      signals_(signals),
      break_asked_(signals),
      target_(files) {
  target_.SetSearchCancel(&break_asked_);
}

bool Driver::BreakAsked::Requested() {
  return signals.BreakPending();
}

void Driver::WriteOutcome(const Outcome& outcome) {
  lines_.WriteLine(outcome.line);
  if (!outcome.reason.empty()) lines_.WriteLine(term::Printable(outcome.reason));
  if (!whole_name_.empty()) lines_.WriteLine(messages::WholeName(term::Printable(whole_name_)));
}

std::optional<int> Driver::BreakEnd() {
  if (!signals_.BreakPending()) return std::nullopt;
  lines_.WriteLine(messages::kBreak);
  return kExitBreak;
}

int Driver::EndWith(const Outcome& outcome) {
  if (outcome.line.empty()) return outcome.exit_code;
  WriteOutcome(outcome);
  return BreakEnd().value_or(outcome.exit_code);
}

int Driver::Run(const Request& request) {
  switch (request.kind) {
    case Request::Kind::Syntax:
      return EndWith({std::string(messages::kSyntax), {}, kExitOk});
    case Request::Kind::UsageError:
      lines_.WriteLine(request.error);
      return EndWith({std::string(messages::kSyntax), {}, kExitError});
    case Request::Kind::BadSetting:
      return EndWith({request.error, {}, kExitError});
    case Request::Kind::Help:
      return WriteData(messages::HelpLines());
    case Request::Kind::Version:
      return WriteData({messages::VersionLine(version_)});
    case Request::Kind::Edit:
      return EditRun(request.name);
    case Request::Kind::List:
      return ListRun(request.name);
    case Request::Kind::Set:
      return SetRun(request);
  }
  return kExitError;
}

// A Break during the search ends the run as one before the screen: "NAME not updated", "^C".
int Driver::EditRun(std::string_view argument) {
  target_name_ = term::BuildTargetName(argument);
  if (auto end = OpenTarget(term::BuildOpenName(argument))) return EndWith(*end);
  if (auto end = LocateColors(target_name_)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  const EditResult edit = edit_(target_name_, colors_buffer_);
  if (edit.kind == EditResult::Kind::EndRun) return EndWith(edit.end);
  return UpdateColors(edit.kind == EditResult::Kind::Accepted);
}

// The five pairs on standard output; the file is only read.
int Driver::ListRun(std::string_view argument) {
  target_name_ = term::BuildTargetName(argument);
  if (auto end = OpenTarget(term::BuildOpenName(argument), patchfile::Access::ReadOnly)) {
    return EndWith(*end);
  }
  if (auto end = LocateColors(target_name_)) {
    return SearchBroken(*end) ? BreakEnd().value_or(kExitBreak) : EndWith(*end);
  }
  target_.Done();
  if (auto end = BreakEnd()) return *end;  // a Ctrl+C during the search: nothing listed
  std::vector<std::string> listing;
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    listing.push_back(messages::ListedPair(colors_buffer_[2 * edited.pair],
                                           colors_buffer_[2 * edited.pair + 1], edited.label));
  }
  return WriteData(listing);
}

// The pairs set without a window: those of another target's area first, where asked for,
// then each --set in turn; written back as an accepted window is.
int Driver::SetRun(const Request& request) {
  colors::ColorsBlock other_block{};
  target_name_ = term::BuildTargetName(request.name);
  if (request.from) {
    patchfile::PatchFile other(files_);
    other.SetSearchCancel(&break_asked_);
    if (auto end = Open(other, term::BuildOpenName(*request.from), patchfile::Access::ReadOnly)) {
      return EndWith(*end);
    }
    if (auto end = Locate(other, term::BuildTargetName(*request.from), other_block)) {
      return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
    }
    other.Done();
  }
  if (auto end = OpenTarget(term::BuildOpenName(request.name))) return EndWith(*end);
  if (auto end = LocateColors(target_name_)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  if (request.from) {
    for (const colors::EditedPair& edited : colors::kEditedPairs) {
      colors_buffer_[2 * edited.pair] = other_block[2 * edited.pair];
      colors_buffer_[2 * edited.pair + 1] = other_block[2 * edited.pair + 1];
    }
  }
  for (const PairSetting& setting : request.settings) {
    const std::size_t pair = colors::kEditedPairs[setting.edited].pair;
    colors_buffer_[2 * pair] = setting.colour;
    if (setting.mono) colors_buffer_[2 * pair + 1] = *setting.mono;
  }
  // A Ctrl+C during the searches cancels the write, as it cancels the window.
  return UpdateColors(!signals_.BreakPending());
}

int Driver::WriteData(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (const int error = data_.WriteLine(line)) {
      return EndWith({messages::OutputFailed(error), {}, kExitError});
    }
  }
  return kExitOk;
}

std::optional<Outcome> Driver::OpenTarget(std::string_view open_name, patchfile::Access access) {
  std::optional<Outcome> end = Open(target_, open_name, access);
  // The lines name the file by its cut TargetName: where the cut changed the name, they say
  // which file that is.
  if (!end && term::BuildTargetName(open_name) != term::BuildOpenName(open_name)) {
    whole_name_ = target_.LastOpen().opened;
  }
  return end;
}

std::optional<Outcome> Driver::LocateColors(std::string_view name) {
  if (auto end = Locate(target_, name, colors_buffer_)) return end;
  block_as_read_ = colors_buffer_;
  return std::nullopt;
}

// The block goes back where it was read, once the file is found as it was: the ID and the
// block as read are checked, the new block written over the latter.
Outcome Driver::WriteBack(const std::string& name) {
  const std::string_view id = colors::OwnColorsBlockId();
  std::array<std::uint8_t, colors::kConfigAreaSize - 1> as_read{};
  std::copy(id.begin(), id.end(), as_read.begin());
  std::copy(block_as_read_.begin(), block_as_read_.end(), as_read.begin() + id.size());
  const patchfile::BlockUpdate update{target_.SearchedSize(), target_.FoundPos(), as_read,
                                      id.size(), colors_buffer_};
  WriteBackLines notices(lines_, name);
  return OutcomeOf(patchfile::WriteBack(target_, update, notices), name);
}

int Driver::UpdateColors(bool accepted) {
  const std::string name = term::Printable(target_name_);
  Outcome outcome{messages::NotUpdated(name), {}, kExitOk};
  {
    // No signal may end the run between the check, the write, a restore and the line that
    // tells which of them happened: what comes meanwhile arrives after the line.
    const EndsHeld held(signals_);
    if (accepted) outcome = WriteBack(name);
    WriteOutcome(outcome);
  }
  if (auto end = BreakEnd()) return *end;  // Ctrl+C: no further step, not even the close
  target_.Done();
  return outcome.exit_code;
}

}  // namespace driver
