#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "colors/config_area.h"
#include "dos/console_lines.h"
#include "dos/journal_store.h"
#include "dos/run_signals.h"
#include "dos/wall_clock.h"
#include "driver/command_line.h"
#include "driver/journal.h"
#include "driver/look.h"
#include "driver/outcome.h"
#include "patchfile/patch_file.h"

namespace driver {

// What the edit step reports: accepted, left without accepting, or the run ends here.
struct EditResult {
  enum class Kind { Accepted, NotAccepted, EndRun };
  Kind kind = Kind::NotAccepted;
  Outcome end;  // the end of the run, for EndRun
};

// The edit step works on the name (for the header) and the buffer only, never the file.
using EditStep = std::function<EditResult(std::string_view target_name, colors::ColorsBlock&)>;

// Where a run's text goes: its message lines, and the data that options ask for.
struct RunOutput {
  dos::MessageLines& lines;
  dos::DataLines& data;
  std::string_view version;  // what --version shows
};

// Where a run's files come from: the targets (and --from's program), --load's look, and the
// journal every write is recorded in first (with the clock that dates the records).
struct RunInput {
  patchfile::TargetOpener& files;
  dos::LookSource& looks;
  dos::JournalStore& journal;
  dos::WallClock& clock;
};

// The run: command line, target, search, edit, write-back, one outcome line, exit code. The
// runs that options ask for do the same without the edit, for each name in turn.
class Driver {
 public:
  // A Ctrl+C reaches the run through signals.
  Driver(RunOutput output, RunInput input, EditStep edit,
         dos::RunSignals& signals = dos::NoRunSignals());

  int Run(const Request& request);

  // The steps, open for tests. Each gives the outcome the run ends with, when it ends there;
  // UpdateColors, the last, writes it and gives the exit code. open_name is the whole name
  // (BuildOpenName), never the cut TargetName.
  std::optional<Outcome> OpenTarget(std::string_view open_name,
                                    patchfile::Access access = patchfile::Access::ReadWrite);
  std::optional<Outcome> LocateColors(std::string_view name);
  // reason: the line under "not updated", if any.
  int UpdateColors(bool accepted, std::string_view reason = {});

  patchfile::PatchFile& Target() { return target_; }
  const std::string& TargetName() const { return target_name_; }
  colors::ColorsBlock& ColorsBuffer() { return colors_buffer_; }

 private:
  // The runs a request asks for. A run on one of several names gives its exit code, and
  // prefixes its data lines with prefix.
  int EditRun(std::string_view argument);
  int ListRun(std::string_view argument, std::string_view prefix);
  int CheckRun(std::string_view argument, std::string_view prefix);
  int FixRun(std::string_view argument, std::string_view prefix);
  int SetRuns(const Request& request);
  int SetRun(std::string_view argument, const std::vector<PairSetting>& changes);
  int HistoryRun(std::string_view argument, std::string_view prefix);
  int UndoRun(std::string_view argument);
  // Runs each name in turn: one that fails does not stop the others, a Ctrl+C or a failed
  // output does. The exit code is the run's: 1 when any name failed.
  int EachName(const std::vector<std::string>& names,
               const std::function<int(std::string_view name, std::string_view prefix)>& run);
  int WriteData(const std::vector<std::string>& lines);

  // TargetName from the argument, the target opened by its whole name and its block read
  // into ColorsBuffer: the outcome when the run on it ends there.
  std::optional<Outcome> OpenAndLocate(std::string_view argument, patchfile::Access access);
  // The line that names the file opened, where it is not the argument as typed.
  void NoteOpenedFile(std::string_view argument);
  // The same, read-only, and the file closed once its block is read: the exit code when the
  // run on it ends there.
  std::optional<int> ReadOnlyBlock(std::string_view argument);
  // What --from and --load set, in that order, each pair with its mono byte: the outcome
  // when the run ends before any target is opened.
  std::optional<Outcome> ChangesFromFiles(const Request& request,
                                          std::vector<PairSetting>& changes);

  // Writes the line and its reason, if any; outside text in the reason shows in printable form.
  void WriteOutcome(const Outcome& outcome);
  // A Ctrl+C pressed by now ends the run with "^C" and 255.
  std::optional<int> BreakEnd();
  // Ends the run with the outcome: writes it (an outcome without a line writes nothing) and
  // gives its exit code; a Ctrl+C pressed by then ends the run with "^C" and 255 instead.
  int EndWith(const Outcome& outcome);

  // Writes the accepted block back (patchfile::WriteBack) and gives the outcome. Every write
  // of a file comes here, and is recorded in the journal just before it is made.
  Outcome WriteBack(const std::string& name);
  // Records the write about to be made (or, for a Withdrawal, one that failed) in the
  // journal; a line says when it could not. Whether it was recorded.
  bool Record(JournalRecord::Kind kind);
  // The target's whole name as the journal keeps it: absolute, every link resolved.
  std::string JournalName() const;
  // Every record the journal holds, a line naming each file of it that is damaged; none, with
  // the words why, when it cannot be read.
  std::optional<std::vector<JournalRecord>> ReadJournal(std::string& why);

  // A Break asked for ends a search between its windows.
  struct BreakAsked : patchfile::SearchCancel {
    explicit BreakAsked(dos::RunSignals& run_signals) : signals(run_signals) {}
    bool Requested() override;
    dos::RunSignals& signals;
  };

  dos::MessageLines& lines_;
  dos::DataLines& data_;
  bool data_failed_ = false;  // a data line could not be written: the names after get none
  std::string version_;
  patchfile::TargetOpener& files_;
  dos::LookSource& looks_;
  dos::JournalStore& journal_;
  dos::WallClock& clock_;
  // What makes the run's writes, for the journal: the window's steps, unless the request says.
  std::string made_by_{kMadeByScreen};
  EditStep edit_;
  dos::RunSignals& signals_;
  std::string target_name_;
  // The line under the outcome that names the target's file: its whole host name where the cut
  // changed TargetName, its real name where it is not the name typed; else empty.
  std::string name_line_;
  colors::ColorsBlock colors_buffer_{};
  colors::ColorsBlock block_as_read_{};  // what the file held, to check and to restore
  // The files this run undid, by whole name: a second undo of one would put its change back.
  std::set<std::string> undone_;
  BreakAsked break_asked_;
  patchfile::PatchFile target_;
};

}  // namespace driver
