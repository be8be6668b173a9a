#include "driver/driver.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "dos/dos_text.h"
#include "dos/target_name.h"
#include "driver/check.h"
#include "driver/fix.h"
#include "driver/messages.h"
#include "patchfile/write_back.h"

namespace driver {

namespace {

// Opens file by its whole name; the outcome when it cannot be opened.
std::optional<Outcome> Open(patchfile::PatchFile& file, std::string_view open_name,
                            patchfile::Access access) {
  const dos::InitResult opened = file.Init(open_name, patchfile::kStampSystem, access);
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
    return Outcome{messages::NoConfigArea(dos::Printable(name)),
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
        messages::LocateFailed(dos::Printable(name)),
        cut_short ? messages::ShortBlock(follows) : messages::IoFailed(file.ErrorReason(), error),
        kExitError};
  }
  return std::nullopt;
}

// Sets the pairs in block, in order, so that a later one wins.
void Apply(const std::vector<PairSetting>& changes, colors::ColorsBlock& block) {
  for (const PairSetting& change : changes) {
    const std::size_t pair = colors::kEditedPairs[change.edited].pair;
    block[2 * pair] = change.color;
    if (change.mono) block[2 * pair + 1] = *change.mono;
  }
}

// The edited pairs of block as settings, each with its mono byte.
std::vector<PairSetting> PairsOf(const colors::ColorsBlock& block) {
  std::vector<PairSetting> pairs;
  for (std::size_t i = 0; i < colors::kEditedPairs.size(); ++i) {
    const std::size_t pair = colors::kEditedPairs[i].pair;
    pairs.push_back({i, block[2 * pair], block[2 * pair + 1]});
  }
  return pairs;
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

// The lines a write-back writes as it goes; outside text in them shows in printable form. Just
// before the write, before_write is called.
class WriteBackLines : public patchfile::WriteBackNotices {
 public:
  WriteBackLines(dos::MessageLines& lines, std::string_view name,
                 std::function<void()> before_write)
      : lines_(lines), name_(name), before_write_(std::move(before_write)) {}
  void WaitingForLock(std::string_view holder) override {
    lines_.WriteLine(messages::WaitingForLock(name_, dos::Printable(holder)));
  }
  void RemovedLeftover(std::string_view name) override {
    lines_.WriteLine(messages::RemovedLeftover(dos::Printable(name)));
  }
  void KeptLookalike(std::string_view name, std::string_view why) override {
    lines_.WriteLine(messages::KeptLookalike(dos::Printable(name), dos::Printable(why)));
  }
  void StuckLeftover(std::string_view name, std::string_view why) override {
    lines_.WriteLine(messages::StuckLeftover(dos::Printable(name), dos::Printable(why)));
  }
  void BeforeWrite() override { before_write_(); }

 private:
  dos::MessageLines& lines_;
  std::string_view name_;
  std::function<void()> before_write_;
};

}  // namespace

Driver::Driver(RunOutput output, RunInput input, EditStep edit, dos::RunSignals& signals)
    : lines_(output.lines),
      data_(output.data),
      version_(output.version),
      files_(input.files),
      looks_(input.looks),
      journal_(input.journal),
      clock_(input.clock),
      edit_(std::move(edit)),
      signals_(signals),
      break_asked_(signals),
      target_(input.files) {
  target_.SetSearchCancel(&break_asked_);
}

bool Driver::BreakAsked::Requested() {
  return signals.BreakPending();
}

void Driver::WriteOutcome(const Outcome& outcome) {
  lines_.WriteLine(outcome.line);
  if (!outcome.reason.empty()) lines_.WriteLine(dos::Printable(outcome.reason));
  if (!name_line_.empty()) lines_.WriteLine(name_line_);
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
  if (!request.made_by.empty()) made_by_ = request.made_by;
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
      return WriteData(messages::VersionLines(version_));
    case Request::Kind::Edit:
      return EditRun(request.names.front());
    case Request::Kind::List:
      return EachName(request.names, [this](std::string_view name, std::string_view prefix) {
        return ListRun(name, prefix);
      });
    case Request::Kind::Check:
      return EachName(request.names, [this](std::string_view name, std::string_view prefix) {
        return CheckRun(name, prefix);
      });
    case Request::Kind::Fix:
      return EachName(request.names, [this](std::string_view name, std::string_view prefix) {
        return FixRun(name, prefix);
      });
    case Request::Kind::Set:
      return SetRuns(request);
    case Request::Kind::History:
      return EachName(request.names, [this](std::string_view name, std::string_view prefix) {
        return HistoryRun(name, prefix);
      });
    case Request::Kind::Undo:
      return EachName(request.names,
                      [this](std::string_view name, std::string_view) { return UndoRun(name); });
  }
  return kExitError;
}

int Driver::EachName(
    const std::vector<std::string>& names,
    const std::function<int(std::string_view name, std::string_view prefix)>& run) {
  int exit_code = kExitOk;
  for (const std::string& name : names) {
    // As grep does: with more than one name, each data line says whose it is.
    const std::string prefix = names.size() > 1 ? dos::Printable(name) + ": " : "";
    const int ended = run(name, prefix);
    if (ended == kExitBreak || data_failed_) return ended;
    if (ended != kExitOk) exit_code = kExitError;
  }
  return exit_code;
}

std::optional<Outcome> Driver::OpenAndLocate(std::string_view argument, patchfile::Access access) {
  name_line_.clear();  // the name before's
  target_name_ = dos::BuildTargetName(argument);
  if (auto end = OpenTarget(dos::BuildOpenName(argument), access)) return end;
  NoteOpenedFile(argument);
  return LocateColors(target_name_);
}

// A Ctrl+C during the search ends the run: nothing is listed or checked.
std::optional<int> Driver::ReadOnlyBlock(std::string_view argument) {
  if (auto end = OpenAndLocate(argument, patchfile::Access::ReadOnly)) {
    return SearchBroken(*end) ? BreakEnd().value_or(kExitBreak) : EndWith(*end);
  }
  target_.Done();
  return BreakEnd();
}

// A Break during the search ends the run as one before the screen: "NAME not updated", "^C".
int Driver::EditRun(std::string_view argument) {
  if (auto end = OpenAndLocate(argument, patchfile::Access::ReadWrite)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  const EditResult edit = edit_(target_name_, colors_buffer_);
  if (edit.kind == EditResult::Kind::EndRun) return EndWith(edit.end);
  return UpdateColors(edit.kind == EditResult::Kind::Accepted);
}

// The edited pairs on standard output; the file is only read.
int Driver::ListRun(std::string_view argument, std::string_view prefix) {
  if (auto end = ReadOnlyBlock(argument)) return *end;
  std::vector<std::string> listing;
  for (const PairSetting& pair : PairsOf(colors_buffer_)) {
    listing.push_back(
        std::string(prefix) +
        messages::ListedPair(pair.color, *pair.mono, colors::kEditedPairs[pair.edited].label));
  }
  return WriteData(listing);
}

// The pairs that cannot be read on standard output, and 1 when there is one; the file is
// only read.
int Driver::CheckRun(std::string_view argument, std::string_view prefix) {
  if (auto end = ReadOnlyBlock(argument)) return *end;
  std::vector<std::string> lines = CheckLines(colors_buffer_);
  for (std::string& line : lines) line.insert(0, prefix);
  const int written = WriteData(lines);
  return written == kExitOk && !lines.empty() ? kExitError : written;
}

// The pairs that cannot be read made readable, each change on standard output, and the block
// written back as a set run writes it; nothing is written where nothing changed, or where
// the changes could not be told.
int Driver::FixRun(std::string_view argument, std::string_view prefix) {
  if (auto end = OpenAndLocate(argument, patchfile::Access::ReadWrite)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  std::vector<std::string> lines = FixPairs(colors_buffer_);
  for (std::string& line : lines) line.insert(0, prefix);
  if (const int written = WriteData(lines); written != kExitOk) {
    target_.Done();
    return written;
  }
  if (lines.empty()) return UpdateColors(false, messages::kNothingToFix);
  return UpdateColors(!signals_.BreakPending());
}

std::optional<Outcome> Driver::ChangesFromFiles(const Request& request,
                                                std::vector<PairSetting>& changes) {
  if (request.from) {
    patchfile::PatchFile other(files_);
    other.SetSearchCancel(&break_asked_);
    colors::ColorsBlock other_block{};
    if (auto end = Open(other, dos::BuildOpenName(*request.from), patchfile::Access::ReadOnly)) {
      return end;
    }
    if (auto end = Locate(other, dos::BuildTargetName(*request.from), other_block)) return end;
    other.Done();
    changes = PairsOf(other_block);
  }
  if (request.load) {
    const std::string shown = *request.load == "-" ? std::string(messages::kStandardInput)
                                                   : dos::Printable(*request.load);
    const dos::LookText look = looks_.Read(*request.load);
    // A Ctrl+C while the look is awaited ends the run as one in a search does.
    if (look.error == ECANCELED && signals_.BreakPending()) return SearchBrokenOutcome();
    if (look.error != 0) {
      return Outcome{messages::LookUnreadable(shown, look.error), look.why, kExitError};
    }
    LookParse parsed = ParseLook(look.text, shown);
    if (!parsed.error.empty()) return Outcome{std::move(parsed.error), {}, kExitError};
    changes.insert(changes.end(), parsed.pairs.begin(), parsed.pairs.end());
  }
  return std::nullopt;
}

// The pairs set without a window: another program's pairs first, where asked for, then a
// look's, then each --set in turn; each name written back as an accepted window is.
int Driver::SetRuns(const Request& request) {
  std::vector<PairSetting> changes;
  if (auto end = ChangesFromFiles(request, changes)) {
    if (!SearchBroken(*end)) return EndWith(*end);
    // A Break in the search of --from's program: the first target is not updated.
    target_name_ = dos::BuildTargetName(request.names.front());
    return UpdateColors(false);
  }
  changes.insert(changes.end(), request.settings.begin(), request.settings.end());
  return EachName(request.names,
                  [&](std::string_view name, std::string_view) { return SetRun(name, changes); });
}

int Driver::SetRun(std::string_view argument, const std::vector<PairSetting>& changes) {
  if (auto end = OpenAndLocate(argument, patchfile::Access::ReadWrite)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  Apply(changes, colors_buffer_);
  // A Ctrl+C during the searches cancels the write, as it cancels the window.
  return UpdateColors(!signals_.BreakPending());
}

int Driver::WriteData(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (const int error = data_.WriteLine(line)) {
      data_failed_ = true;
      // A Ctrl+C while the reader took nothing ends the run as any other.
      if (error == ECANCELED && signals_.BreakPending()) return BreakEnd().value_or(kExitBreak);
      return EndWith({messages::OutputFailed(error), {}, kExitError});
    }
  }
  return kExitOk;
}

std::optional<Outcome> Driver::OpenTarget(std::string_view open_name, patchfile::Access access) {
  std::optional<Outcome> end = Open(target_, open_name, access);
  // The lines name the file by its cut TargetName: where the cut changed the name, they say
  // which file that is.
  if (!end && dos::BuildTargetName(open_name) != dos::BuildOpenName(open_name)) {
    name_line_ = messages::WholeName(dos::Printable(target_.LastOpen().opened));
  }
  return end;
}

// Where the file opened is not the name typed (another spelling the name rules chose, or a
// link on the way), the lines name it in full: that says which file more than the whole name.
void Driver::NoteOpenedFile(std::string_view argument) {
  const patchfile::OpenReport& report = target_.LastOpen();
  if (report.real_name.empty()) return;
  if (report.through_link || !dos::OpensAsTyped(argument, report.opened)) {
    name_line_ = messages::OpenedFile(dos::Printable(report.real_name));
  }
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
  bool recorded = false;
  WriteBackLines notices(lines_, name, [&] { recorded = Record(JournalRecord::Kind::Write); });
  const patchfile::WriteBackResult result = patchfile::WriteBack(target_, update, notices);
  // The file kept its old bytes: the record of the write is taken back.
  if (recorded && result.kind == patchfile::WriteBackResult::Kind::Failed) {
    Record(JournalRecord::Kind::Withdrawal);
  }
  return OutcomeOf(result, name);
}

std::string Driver::JournalName() const {
  const patchfile::OpenReport& report = target_.LastOpen();
  return report.real_name.empty() ? report.opened : report.real_name;
}

bool Driver::Record(JournalRecord::Kind kind) {
  const JournalRecord record{kind,          clock_.Now(),   made_by_,
                             JournalName(), block_as_read_, colors_buffer_};
  // A name the journal cannot keep would be a record no reader takes.
  dos::JournalWrite written{std::string(messages::kNameUnknown)};
  if (record.name.starts_with('/'))
    written = journal_.Append(FormatRecord(record), kJournalFileBytes);
  if (!written.Ok()) lines_.WriteLine(messages::JournalNotWritten(dos::Printable(written.words)));
  return written.Ok();
}

std::optional<std::vector<JournalRecord>> Driver::ReadJournal(std::string& why) {
  const dos::JournalText text = journal_.Read(kJournalReadBytes);
  if (!text.words.empty()) {
    why = messages::JournalUnreadable(dos::Printable(text.words));
    return std::nullopt;
  }
  std::vector<JournalRecord> records;
  for (const dos::JournalText::File& file : text.files) {
    JournalParse parsed = ParseJournal(file.text);
    const std::string shown = dos::Printable(file.name);
    if (file.cut) {
      lines_.WriteLine(messages::JournalTooLong(shown, kJournalReadBytes));
    } else if (parsed.damaged > 0) {
      lines_.WriteLine(messages::JournalDamaged(shown, parsed.damaged));
    }
    std::move(parsed.records.begin(), parsed.records.end(), std::back_inserter(records));
  }
  return records;
}

// The file's recorded looks, newest first. The name finds the file as for every run, so that
// the journal is asked by the file's whole name; the file is only opened.
int Driver::HistoryRun(std::string_view argument, std::string_view prefix) {
  name_line_.clear();
  target_name_ = dos::BuildTargetName(argument);
  if (auto end = OpenTarget(dos::BuildOpenName(argument), patchfile::Access::ReadOnly)) {
    return EndWith(*end);
  }
  const std::string name = JournalName();
  target_.Done();
  std::string why;
  const std::optional<std::vector<JournalRecord>> records = ReadJournal(why);
  if (!records) return EndWith({why, {}, kExitError});
  std::vector<std::string> lines = HistoryLines(WritesOf(*records, name));
  if (lines.empty()) {
    lines_.WriteLine(messages::NothingRecorded(dos::Printable(name)));
    return BreakEnd().value_or(kExitOk);
  }
  for (std::string& line : lines) line.insert(0, prefix);
  return WriteData(lines);
}

// The block from before the file's last recorded write goes back, as a write of its own (so
// that it is recorded too), once the file is found holding what that write left; once a run,
// however many of its names lead to the file.
int Driver::UndoRun(std::string_view argument) {
  if (auto end = OpenAndLocate(argument, patchfile::Access::ReadWrite)) {
    return SearchBroken(*end) ? UpdateColors(false) : EndWith(*end);
  }
  const std::string name = JournalName();
  if (undone_.contains(name)) return UpdateColors(false, messages::kUndoneAlready);
  std::string why;
  const std::optional<std::vector<JournalRecord>> records = ReadJournal(why);
  const UndoPlan plan =
      records ? PlanUndo(WritesOf(*records, name), colors_buffer_) : UndoPlan{{}, why};
  if (!plan.block) {
    const int ended =
        EndWith({messages::NotUpdated(dos::Printable(target_name_)), plan.reason, kExitError});
    target_.Done();
    return ended;
  }
  colors_buffer_ = *plan.block;
  const int ended = UpdateColors(!signals_.BreakPending());
  if (ended == kExitOk) undone_.insert(name);
  return ended;
}

int Driver::UpdateColors(bool accepted, std::string_view reason) {
  const std::string name = dos::Printable(target_name_);
  Outcome outcome{messages::NotUpdated(name), std::string(reason), kExitOk};
  {
    // No signal may end the run between the check, the write, a restore and the line that
    // tells which of them happened: what comes meanwhile arrives after the line.
    const dos::EndsHeld held(signals_);
    if (accepted) outcome = WriteBack(name);
    WriteOutcome(outcome);
  }
  if (auto end = BreakEnd()) return *end;  // Ctrl+C: no further step, not even the close
  target_.Done();
  return outcome.exit_code;
}

}  // namespace driver
