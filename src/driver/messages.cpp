#include "driver/messages.h"

#include <array>
#include <cstring>

#include "colors/config_area.h"
#include "colors/contrast.h"
#include "dos/init_result.h"
#include "patchfile/patch_file.h"
#include "term/hex_digits.h"

namespace driver::messages {
namespace {

// "n things", "1 thing".
std::string Count(std::int64_t n, std::string_view one, std::string_view many) {
  // Only 1 takes the singular, so 0 gives "0 bytes". The words may carry a verb along, as
  // ShortBlock does with "byte follows" and "bytes follow".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The items with separator between them and last before the last one: "a, b and c".
std::string Joined(const std::vector<std::string>& items, std::string_view separator,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes in front of each item but the first, so an empty list gives empty text
    // and a single item stands alone. With two items only last is used: "a and b". With three, i =
    // 1 takes separator and i = 2 takes last.
    if (i > 0) text += i + 1 == items.size() ? last : separator;
    text += items[i];
  }
  return text;
}

// The indices are used unchecked, so each must lie within colors::kEditedPairs. Labels appear in
// the order of the indices, not sorted.
std::string Labels(const std::vector<std::size_t>& indices, std::string_view last) {
  std::vector<std::string> labels;
  for (std::size_t i : indices) labels.emplace_back(colors::kEditedPairs[i].label);
  return Joined(labels, ", ", last);
}

constexpr std::array<std::string_view, 13> kNumberWords{"no",   "one",    "two",   "three", "four",
                                                        "five", "six",    "seven", "eight", "nine",
                                                        "ten",  "eleven", "twelve"};
static_assert(colors::kEditedPairs.size() < kNumberWords.size(),
              "the help says how many pairs the window edits in words: add the word for "
              "colors::kEditedPairs.size() to kNumberWords");

std::string AllLabels() {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < colors::kEditedPairs.size(); ++i) all.push_back(i);
  // The same text serves as separator and last, which gives a plain list without "and".
  return Labels(all, ", ");
}

}  // namespace

std::string WaitingForLock(std::string_view name, std::string_view holder) {
  const std::string who = holder.empty() ? "another process" : std::string(holder);
  return "Waiting for a lock on " + std::string(name) + ", held by " + who + "; Ctrl+C cancels";
}

std::string RemovedLeftover(std::string_view leftover) {
  return "Removed " + std::string(leftover) + ", which a killed run left beside the file";
}

std::string KeptLookalike(std::string_view name, std::string_view why) {
  return "Left " + std::string(name) + " alone: " + std::string(why) +
         ", not what a killed run leaves";
}

std::string StuckLeftover(std::string_view leftover, std::string_view why) {
  return "Could not remove " + std::string(leftover) +
         ", which a killed run left beside the file: " + std::string(why);
}

// The refusal from the file layer outranks the status, which is read only when the refusal is
// empty. Otherwise the status is taken as an errno value for strerror, except for the memory case
// below, which depends on no name having been tried.
std::string OpenFailed(const patchfile::OpenReport& report, std::uint16_t status) {
  std::string why = report.refusal;
  if (why.empty()) {
    // Only the buffer comes before the open: a status without a name tried is the memory's.
    why = report.names_tried.empty() && status == dos::kStatusNoMemory
              ? "Not enough memory for the file's buffer"
              : std::strerror(status);
  }
  // Without a name there is nothing to put before the colon, so the reason stands alone. Two
  // names, X.EXE and X, give "X.EXE, then X: " and the reason.
  if (report.names_tried.empty()) return why;
  return Joined(report.names_tried, ", then ", ", then ") + ": " + why;
}

std::string NoArea(std::int64_t size) {
  if (size == 0) return "The file is empty";
  return "No configuration area in " + Count(size, "byte", "bytes");
}

// Zero and negative counts share the first wording, so a negative number is never shown. With
// follows = 1 the text starts "Only 1 byte follows the ID", and the size needed is added in both
// cases.
std::string ShortBlock(std::int64_t follows) {
  const std::string needs = "; the block needs " + std::to_string(colors::kColorsBlockSize);
  if (follows <= 0) return "No byte follows the ID" + needs;
  return "Only " + Count(follows, "byte follows", "bytes follow") + " the ID" + needs;
}

std::string IoFailed(std::string_view file_words, std::uint16_t error) {
  if (!file_words.empty()) return std::string(file_words);
  // The error carries its result shifted up by kIoErrorOffset, so the offset comes off before
  // anything is compared. The two short-transfer results must be caught before strerror, since
  // they mean an incomplete transfer and have their own texts; what remains is treated as an errno
  // value.
  const int result = error - patchfile::kIoErrorOffset;
  if (result == patchfile::kShortReadResult) return std::string(kShortRead);
  if (result == patchfile::kShortWriteResult) return std::string(kShortWrite);
  return std::strerror(result);
}

std::string UnknownOption(std::string_view option) {
  return "Unknown option " + std::string(option) +
         ": huepatch --help lists the options, and a name that starts with - goes after --";
}

// For "--l" with --list and --load fitting, this gives "Ambiguous option --l: it fits --list and
// --load".
std::string AmbiguousOption(std::string_view option, const std::vector<std::string>& fitting) {
  return "Ambiguous option " + std::string(option) + ": it fits " + Joined(fitting, ", ", " and ");
}

std::string MissingArgument(std::string_view option, std::string_view what) {
  return std::string(option) + " needs " + std::string(what);
}

std::string NoArgumentTaken(std::string_view option) {
  return std::string(option) + " takes no argument";
}

std::string OnlyOnce(std::string_view option) {
  return std::string(option) + " may be given only once";
}

// Both settings are quoted as typed because a label may be shortened: two different spellings can
// name one pair, and the full label shows which.
std::string SetTwice(std::string_view label, std::string_view first, std::string_view second) {
  return "Two settings for " + std::string(label) + ": --set " + std::string(first) +
         " and --set " + std::string(second);
}

std::string NoEquals(std::string_view setting) {
  return "No \"=\" in --set " + std::string(setting) + ": a setting is LABEL=CC or LABEL=CC/MM";
}

std::string NoLabel(std::string_view setting) {
  return "No label in --set " + std::string(setting) + ": the labels are " + AllLabels();
}

std::string UnknownLabel(std::string_view setting) {
  return "Unknown label in --set " + std::string(setting) + ": the labels are " + AllLabels();
}

// Names just the labels that fit, where NoLabel and UnknownLabel list them all because nothing has
// narrowed the choice.
std::string AmbiguousLabel(std::string_view setting, const std::vector<std::size_t>& fitting) {
  return "Ambiguous label in --set " + std::string(setting) + ": it fits " +
         Labels(fitting, " and ");
}

std::string NotHex(std::string_view setting) {
  return "Not two hex digits in --set " + std::string(setting) +
         ": a value is CC or CC/MM, as in 1E/0F";
}

std::string LookUnreadable(std::string_view look, int error) {
  return "Cannot read the look " + std::string(look) + ": " + std::strerror(error);
}

std::string EmptyLook(std::string_view look) {
  return "The look " + std::string(look) +
         " names no pair: --list writes one CC MM Label line "
         "for each";
}

std::string BadLookLine(std::string_view look, std::size_t line, std::string_view why) {
  return "Line " + std::to_string(line) + " of the look " + std::string(look) + ": " +
         std::string(why);
}

std::string NotALookLine(std::string_view line) {
  return "not CC MM Label, as --list writes: " + std::string(line);
}

std::string LookUnknownLabel(std::string_view label) {
  return "unknown label " + std::string(label) + ": the labels are " + AllLabels();
}

std::string LookAmbiguousLabel(std::string_view label, const std::vector<std::size_t>& fitting) {
  return "ambiguous label " + std::string(label) + ": it fits " + Labels(fitting, " and ");
}

std::string LookNamesAgain(std::string_view label, std::size_t first_line) {
  return std::string(label) + " again, after line " + std::to_string(first_line);
}

std::string JournalNotWritten(std::string_view words) {
  return "This write is not in the journal: " + std::string(words);
}

std::string JournalUnreadable(std::string_view words) {
  return "The journal cannot be read: " + std::string(words);
}

std::string JournalDamaged(std::string_view file, std::size_t lines) {
  return "The journal " + std::string(file) + " has " + std::to_string(lines) + " damaged " +
         (lines == 1 ? "line" : "lines") + ", passed over";
}

std::string JournalTooLong(std::string_view file, std::size_t most_bytes) {
  return "The journal " + std::string(file) + " is longer than the journal grows: what lies past " +
         std::to_string(most_bytes) + " bytes is passed over";
}

std::string NothingRecorded(std::string_view name) {
  return "No write of " + std::string(name) + " is in the journal";
}

std::string NotAsLastWriteLeft(std::string_view time, std::string_view made_by) {
  return "The file no longer holds what its last recorded write (" + std::string(time) + ", " +
         std::string(made_by) + ") left; undoing that write would lose what came since";
}

// ParseLook reads this form back, so the order of the bytes, the blanks between the parts and the
// two digits per byte must stay in step with ParseLine. Color 0x1E and mono 0x0F give "1E 0F " and
// the label.
std::string ListedPair(std::uint8_t color, std::uint8_t mono, std::string_view label) {
  return term::TwoHexDigits(color) + " " + term::TwoHexDigits(mono) + " " + std::string(label);
}

std::vector<std::string> VersionLines(std::string_view version) {
  return {
      "huepatch " + std::string(version),
      "Copyright (C) 2026 the HUEPATCH authors",
      "License MIT: <https://opensource.org/licenses/MIT>",
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
  };
}

std::string OutputFailed(int error) {
  // The first literal is made a std::string because two char pointers cannot be added.
  return std::string("Cannot write to standard output: ") + std::strerror(error);
}

std::string_view NumberWord(std::size_t n) {
  return n < kNumberWords.size() ? kNumberWords[n] : std::string_view();
}

std::string_view PairCountWord() {
  return NumberWord(colors::kEditedPairs.size());
}

std::vector<std::string> HelpLines() {
  const std::string readable = colors::RatioText(colors::kReadableRatio);
  return {
      std::string(kUsage),
      "Edit the screen colours that a program keeps inside its own executable file.",
      "",
      "With a name alone, huepatch shows the " + std::string(PairCountWord()) +
          " colour pairs of the program's",
      "configuration area as hex bytes in an entry window, over a chart of the",
      "attributes, and writes them back when the window is accepted. Of several",
      "names the window takes the first; the options act on each name in turn.",
      "",
      "  --list               print the " + std::string(PairCountWord()) +
          " pairs, one per line: CC MM Label",
      "  --check              print each pair that cannot be read: contrast under",
      "                       " + readable + " (WCAG 2), or a mono byte that shows no text;",
      "                       exit status 1 when there is one",
      "  --fix                give each such pair the text colour, on its background,",
      "                       that reaches " + readable + " and looks nearest (OKLab), and",
      "                       each such mono byte white text; print each change",
      "  --set LABEL=CC[/MM]  set a pair's colour byte CC and mono byte MM (hex);",
      "                       without /MM the mono byte stays; a label may be",
      "                       shortened and typed in any case; once for each pair",
      "  --from OTHER         take the " + std::string(PairCountWord()) +
          " pairs from the program OTHER",
      "  --load FILE          take the pairs FILE names, in --list's form;",
      "                       - reads standard input",
      "  --history            print each look the journal recorded, newest first:",
      "                       its time, what made it, and the --set options that",
      "                       put it back (huepatch OPTIONS NAME)",
      "  --undo               write back the block from before the last recorded",
      "                       write, if the file still holds what that write left",
      "  -h, --help           print this help",
      "  -V, --version        print the version",
      "  --                   end the options, for a name that starts with -",
      "",
      "The labels, in the window's order:",
      "  " + AllLabels(),
      "",
      "--set, --from, --load and --fix write the block as accepting the window",
      "does: first --from, then --load, then --set; --list and --check write",
      "nothing. With more than one name, each listed line starts with the name",
      "and a colon. A long option may be shortened to any prefix that names it",
      "alone. The name's extension is made .EXE; when no NAME.EXE exists, NAME is",
      "taken.",
      "",
      "Every write is first recorded in the journal, in $XDG_STATE_HOME/huepatch",
      "(~/.local/state/huepatch): --undo and --history read it; removing that",
      "folder removes it.",
      "",
      "Keys in the entry window:",
      "  0-9, A-F             type hex digits",
      "  Tab, Enter           next field (Shift+Tab: previous)",
      "  arrows, PgUp, PgDn   move between fields",
      "  Ins                  insert or overtype",
      "  ^R                   give the field back its text",
      "  Ctrl+Enter, ^J       accept: write the block back",
      "  Esc, Ctrl+C          leave without writing",
      "  F1                   help for the field; any key closes it",
      "",
      "Exit status:",
      "  0      done: updated, not updated, listed; the syntax line, --help, --version",
      "  1      an error (with several names: on any of them): its line says which,",
      "         the line under it why",
      "  255    interrupted by Ctrl+C outside the window; in it, Ctrl+C leaves as",
      "         Esc does, not updated (0)",
      "  128+N  ended by signal N",
      "",
      "See huepatch(1).",
  };
}

}  // namespace driver::messages
