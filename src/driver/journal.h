#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colors/config_area.h"
#include "dos/wall_clock.h"

// The journal of writes: what each write-back changed, kept so that a write can be undone.
// Its text is outside input (another program, a full disk or a crash may have spoilt it), so
// reading it takes only lines that are whole and exactly as this file writes them.
namespace driver {

// One write of a file's block. A write is recorded before it is made; when it then fails, a
// withdrawal with the same name and blocks takes the record back.
struct JournalRecord {
  enum class Kind { Write, Withdrawal };
  Kind kind = Kind::Write;
  dos::WallTime time;
  std::string made_by;  // "screen", or the options of the run: "--set", "--from,--set", "--undo"
  std::string name;     // the file's whole name: absolute, every link resolved
  colors::ColorsBlock before{};
  colors::ColorsBlock after{};
  friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

// The bound: a journal file that would grow past kJournalFileBytes with the next record is set
// aside as the older file (the one before goes), and a new one begun. So the journal never
// holds more than two such files, and always at least the records of the last
// kJournalFileBytes written. A record is about 330 bytes with a short name.
inline constexpr std::size_t kJournalFileBytes = 256 * 1024;
// The longest record: two blocks and a name of 4096 bytes, each escaped.
inline constexpr std::size_t kJournalRecordBytes = 16 * 1024;
// What a reader takes of one journal file at most; more is damage. Runs append without a
// lock, each after its own look at the size, so a file passes the bound by a record of each
// run that appended at once: this leaves room for 48 runs of the longest records.
inline constexpr std::size_t kJournalReadBytes = kJournalFileBytes + 48 * kJournalRecordBytes;

// The folder of the journal: $XDG_STATE_HOME/huepatch, or with that unset, empty or not
// absolute (which the XDG rule ignores), $HOME/.local/state/huepatch; empty when neither
// gives an absolute folder.
std::string JournalFolder(std::string_view xdg_state_home, std::string_view home);

// One record as one line, ending in LF, with a checksum of the rest.
std::string FormatRecord(const JournalRecord& record);

// The records of a journal's text, in their order, and how many of its lines were damaged
// (not whole, not as FormatRecord writes them, or not matching their checksum). Empty lines
// are passed over, and no damage.
struct JournalParse {
  std::vector<JournalRecord> records;
  std::size_t damaged = 0;
};
JournalParse ParseJournal(std::string_view text);

// The writes of the file called name that stand, oldest first: each withdrawal takes back the
// latest write before it with the same blocks.
std::vector<JournalRecord> WritesOf(const std::vector<JournalRecord>& records,
                                    std::string_view name);

// A time as the history shows it, in the local time it was recorded in:
// "2027-01-03T11:46:51+01:00".
std::string FormatTime(const dos::WallTime& time);

// The --set options that give a block's five pairs, as a shell takes them:
// "--set 'Main Screen Text=1E/0F' --set 'Status Line=70/70' ...".
std::string SetOptionsOf(const colors::ColorsBlock& block);

// Each look the file's writes recorded, newest first, one line each: the time, what made it
// and the --set options that put the look back. A look found before a write that is not what
// the write before it left (or before the oldest write) is a look too, made by "found", at
// the time of the write that changed it.
std::vector<std::string> HistoryLines(const std::vector<JournalRecord>& writes);

// What an undo of the file's last write would write: the block from before it, provided the
// file holds what that write left (now: the block the file holds). The last writes whose
// block from before is what the file holds changed nothing, and are looked past. Empty when
// there is no write, or reason says why not.
struct UndoPlan {
  std::optional<colors::ColorsBlock> block;
  std::string reason;
};
UndoPlan PlanUndo(const std::vector<JournalRecord>& writes, const colors::ColorsBlock& now);

}  // namespace driver
