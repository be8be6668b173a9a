#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patchfile/target_file.h"

// Every line the run writes. Name is TargetName.
namespace driver::messages {

inline constexpr std::string_view kSyntax = "Syntax: HUEPATCH [filespec{.exe}]";
inline constexpr std::string_view kInitFailed = "Error initializing system";
inline constexpr std::string_view kBreak = "^C";
inline constexpr std::string_view kScreenTooSmall =
    "Screen too small: HUEPATCH needs at least 51 columns and 22 rows";

inline std::string NoConfigArea(std::string_view name) {
  return "Unable to open " + std::string(name) + " for configuration";
}
inline std::string LocateFailed(std::string_view name) {
  return "Error locating colors block in " + std::string(name);
}
inline std::string EntryScreenFailed(unsigned status) {
  return "Error initializing entry screen: " + std::to_string(status);
}
inline std::string Updated(std::string_view name) {
  return std::string(name) + " updated successfully";
}
inline std::string UpdateFailed(std::string_view name) {
  return "Error updating colors block in " + std::string(name);
}
inline std::string NotUpdated(std::string_view name) {
  return std::string(name) + " not updated";
}
// The reason under "not updated" where --fix found nothing to change.
inline constexpr std::string_view kNothingToFix = "Every pair can be read already";

// ---- Lines while writing back ---------------------------------------------------------------

// holder: who holds the lock, in the file layer's words; empty when unknown.
std::string WaitingForLock(std::string_view name, std::string_view holder);
// The line under the outcome that names the target by its whole name, where the cut TargetName
// could name another file.
inline std::string WholeName(std::string_view path) {
  return "The file's whole name: " + std::string(path);
}
// The file a target's name led to, where that is not the name typed.
inline std::string OpenedFile(std::string_view path) {
  return "The file opened: " + std::string(path);
}
// leftover: the name of what a killed run left beside the file.
std::string RemovedLeftover(std::string_view leftover);
// name: an entry named like a killed run's folder that stays; why: what it is.
std::string KeptLookalike(std::string_view name, std::string_view why);
// leftover: a killed run's folder that could not be removed; why: the system's reason.
std::string StuckLeftover(std::string_view leftover, std::string_view why);

// ---- Reasons, the second line under an error line: in a user's words ------------------------

inline constexpr std::string_view kChangedSinceRead = "The file changed since it was read";
inline constexpr std::string_view kShortRead = "The file ended before the block";
inline constexpr std::string_view kShortWrite =
    "The file took fewer bytes than the block (the disk may be full)";

// A failed open: the names tried, then why (the file layer's words, else the system's text
// for the status).
std::string OpenFailed(const patchfile::OpenReport& report, std::uint16_t status);
// A search of a file of size bytes that found no area.
std::string NoArea(std::int64_t size);
// A block that the file's end cuts short: follows bytes after the ID.
std::string ShortBlock(std::int64_t follows);
// A failed operation whose LastError is error: the file layer's words where it had any, else
// the system's text for its result, or what a short transfer means.
std::string IoFailed(std::string_view file_words, std::uint16_t error);

// ---- Mistakes on the command line -----------------------------------------------------------
// Text from the command line in these is already in printable form.

std::string UnknownOption(std::string_view option);
// fitting: the options the prefix fits, each as --NAME.
std::string AmbiguousOption(std::string_view option, const std::vector<std::string>& fitting);
std::string MissingArgument(std::string_view option, std::string_view what);
std::string NoArgumentTaken(std::string_view option);
std::string OnlyOnce(std::string_view option);
// Two --set arguments, as typed, that name one pair.
std::string SetTwice(std::string_view label, std::string_view first, std::string_view second);
inline constexpr std::string_view kListWithSettings =
    "--list writes nothing, so it goes with none of --set, --from and --load";
inline constexpr std::string_view kCheckWithOthers =
    "--check writes nothing, so it goes with none of --list, --set, --from and --load";
inline constexpr std::string_view kFixWithOthers =
    "--fix chooses the bytes itself, so it goes with none of --list, --check, --set, --from "
    "and --load";
inline constexpr std::string_view kHistoryWithOthers =
    "--history writes nothing, so it goes with none of --list, --check, --fix, --set, --from, "
    "--load and --undo";
inline constexpr std::string_view kUndoWithOthers =
    "--undo writes the block from before the last recorded write, so it goes with none of "
    "--list, --check, --fix, --set, --from and --load";
inline constexpr std::string_view kMissingName = "The options need the target's name after them";
inline constexpr std::string_view kEmptyName = "An empty argument names no target";

// --set's argument, as typed, that is not as it must be.
std::string NoEquals(std::string_view setting);
std::string NoLabel(std::string_view setting);
std::string UnknownLabel(std::string_view setting);
// fitting: indices into colors::kEditedPairs.
std::string AmbiguousLabel(std::string_view setting, const std::vector<std::size_t>& fitting);
std::string NotHex(std::string_view setting);

// ---- A look that --load cannot take -------------------------------------------------------
// Text from the look in these is already in printable form.

inline constexpr std::string_view kStandardInput = "standard input";
// look: the look's name as shown (kStandardInput for "-").
std::string LookUnreadable(std::string_view look, int error);
std::string EmptyLook(std::string_view look);
// A line of the look that cannot be taken, and why (one of the four below).
std::string BadLookLine(std::string_view look, std::size_t line, std::string_view why);
std::string NotALookLine(std::string_view line);
std::string LookUnknownLabel(std::string_view label);
std::string LookAmbiguousLabel(std::string_view label, const std::vector<std::size_t>& fitting);
std::string LookNamesAgain(std::string_view label, std::size_t first_line);

// ---- The journal ------------------------------------------------------------------------------
// Words from the journal's store, and names, in these are already in printable form.

// A write goes on when the journal cannot take its record; words: why, naming the place.
std::string JournalNotWritten(std::string_view words);
std::string JournalUnreadable(std::string_view words);
// A journal file with lines that are not whole records, passed over.
std::string JournalDamaged(std::string_view file, std::size_t lines);
// A journal file longer than the journal ever grows: what lies past most_bytes is passed over.
std::string JournalTooLong(std::string_view file, std::size_t most_bytes);
// --history of a file with no write recorded.
std::string NothingRecorded(std::string_view name);
// Why --undo writes nothing.
inline constexpr std::string_view kNoWriteRecorded = "No write of the file is in the journal";
inline constexpr std::string_view kNoChangeRecorded =
    "No recorded write of the file changed what it holds";
inline constexpr std::string_view kUndoneAlready =
    "This run has undone the file's last write already";
std::string NotAsLastWriteLeft(std::string_view time, std::string_view made_by);
inline constexpr std::string_view kNameUnknown =
    "The file's whole name is not known, and the journal keeps files by it";

// ---- What the runs that options ask for write -----------------------------------------------

// --list's line for one pair: "1E 0F Main Screen Text".
std::string ListedPair(std::uint8_t color, std::uint8_t mono, std::string_view label);
// The one usage line, as --help, the manual page and the README give it.
inline constexpr std::string_view kUsage = "Usage: huepatch [OPTION]... [filespec{.exe}]...";
// --version's text, line by line.
std::vector<std::string> VersionLines(std::string_view version);
// --help's text, line by line.
std::vector<std::string> HelpLines();
// A number in words, "no" to "twelve"; empty beyond.
std::string_view NumberWord(std::size_t n);
// How many pairs the entry window edits, in words ("five"), as the help and the shell
// completions say it.
std::string_view PairCountWord();
std::string OutputFailed(int error);

}  // namespace driver::messages
