#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line/option_scan.h"

namespace driver {

// Found by the test's printer through the type's namespace.
void PrintTo(const PairSetting& s, std::ostream* os) {
  *os << "{" << s.edited << ", " << int{s.color} << ", " << (s.mono ? std::to_string(*s.mono) : "-")
      << "}";
}

namespace {

using Kind = Request::Kind;

// The arguments as a trace shows them, each in brackets.
std::string Shown(const std::vector<std::string_view>& args) {
  // The brackets keep an empty argument visible as [] and show where an argument containing spaces
  // begins and ends.
  std::string shown;
  for (std::string_view a : args) shown += "[" + std::string(a) + "] ";
  return shown;
}

// The parse as the tool makes it, through the C library's scan.
Request Parse(const std::vector<std::string_view>& args) {
  // The scanner object is new for each parse, but the C library's position outlives it. A new
  // object alone therefore does not give a fresh start, and two scans must not be interleaved.
  host::GetoptScanner scanner;
  return ParseCommandLine(scanner, args);
}

// Fields left out of a row take these defaults, so a row names only what it expects to be filled.
// As the order is fixed, a row that gives load must first spell out from and settings, hence the
// std::nullopt and {} before "look".
struct Case {
  std::vector<std::string_view> args;
  Kind kind;
  std::vector<std::string> names = {};
  std::optional<std::string> from = std::nullopt;
  std::vector<PairSetting> settings = {};
  std::optional<std::string> load = std::nullopt;
};

// The pairs by their place in the entry window.
constexpr std::size_t kMain = 0, kStatus = 1, kText = 2, kBorder = 4;

TEST(ParseCommandLine, GivesWhatTheArgumentsAskFor) {
  const Case cases[] = {
      // The plain form, as it always was: the first name, the rest ignored.
      {{}, Kind::Syntax},
      {{""}, Kind::Syntax},
      {{"", "prog"}, Kind::Syntax},
      {{"prog"}, Kind::Edit, {"prog"}},
      {{"a", "b"}, Kind::Edit, {"a"}},
      {{"-"}, Kind::Edit, {"-"}},
      // Options anywhere before "--", as GNU tools take them.
      {{"prog", "--list"}, Kind::List, {"prog"}},
      {{"a", "--list", "b"}, Kind::List, {"a", "b"}},
      {{"a", "--set", "m=07", "b"}, Kind::Set, {"a", "b"}, std::nullopt, {{kMain, 0x07, {}}}},
      {{"prog", "--", "--list"}, Kind::Edit, {"prog"}},
      // "--" ends the options, for a name that starts with "-".
      {{"--", "-prog"}, Kind::Edit, {"-prog"}},
      {{"--", "--list"}, Kind::Edit, {"--list"}},
      {{"--"}, Kind::Syntax},
      {{"--", ""}, Kind::Syntax},
      {{"--list", "prog"}, Kind::List, {"prog"}},
      {{"--list", "--", "-prog"}, Kind::List, {"-prog"}},
      {{"--list", "--list", "prog"}, Kind::List, {"prog"}},
      {{"--list", "a", "b", "-"}, Kind::List, {"a", "b", "-"}},
      // A long option by any prefix that names it alone; the short ones.
      {{"--li", "prog"}, Kind::List, {"prog"}},
      {{"--vers"}, Kind::Version},
      {{"--h"}, Kind::Help},
      {{"-h"}, Kind::Help},
      {{"-V"}, Kind::Version},
      {{"-hV"}, Kind::Help},
      {{"--help"}, Kind::Help},
      {{"--version"}, Kind::Version},
      {{"--help", "--bogus"}, Kind::Help},  // read in order: help is given first
      {{"--list", "--version", "prog"}, Kind::Version},
      {{"prog", "-V"}, Kind::Version},
      {{"--set", "Main Screen Text=4F/0F", "--set", "status=5E", "prog"},
       Kind::Set,
       {"prog"},
       std::nullopt,
       {{kMain, 0x4F, 0x0F}, {kStatus, 0x5E, std::nullopt}}},
      {{"--set=window t = 1f / 70 ", "prog"},
       Kind::Set,
       {"prog"},
       std::nullopt,
       {{kText, 0x1F, 0x70}}},
      {{"--se", "s=01", "prog"}, Kind::Set, {"prog"}, std::nullopt, {{kStatus, 0x01, {}}}},
      {{"--from", "other", "prog"}, Kind::Set, {"prog"}, "other"},
      {{"--fr=other", "a", "b"}, Kind::Set, {"a", "b"}, "other"},
      {{"--from=other", "--set", "m=07", "prog"},
       Kind::Set,
       {"prog"},
       "other",
       {{kMain, 0x07, std::nullopt}}},
      {{"--from", "--list", "prog"}, Kind::Set, {"prog"}, "--list"},  // an argument, as given
      {{"--load", "look", "prog"}, Kind::Set, {"prog"}, std::nullopt, {}, "look"},
      {{"--lo=-", "prog"}, Kind::Set, {"prog"}, std::nullopt, {}, "-"},
      {{"--set", "m=07", "--load", "look", "--from", "o", "p"},
       Kind::Set,
       {"p"},
       "o",
       {{kMain, 0x07, std::nullopt}},
       "look"},
      {{"--history", "a", "b"}, Kind::History, {"a", "b"}},
      {{"prog", "--hi"}, Kind::History, {"prog"}},
      {{"--undo", "a", "b"}, Kind::Undo, {"a", "b"}},
      {{"--u", "prog"}, Kind::Undo, {"prog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Request r = Parse(c.args);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.names, c.names);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.load, c.load);
    EXPECT_EQ(r.settings, c.settings);
    EXPECT_EQ(r.error, "");
  }
}

// What the journal records as having made a run's writes: the window, or the options as
// given, each once, by their whole names, whatever prefix was typed.
TEST(ParseCommandLine, NamesWhatMakesTheWrites) {
  const struct {
    std::vector<std::string_view> args;
    std::string made_by;
  } cases[] = {
      {{"prog"}, "screen"},
      {{"prog", "other"}, "screen"},
      {{"--set", "m=07", "prog"}, "--set"},
      {{"--se", "m=07", "--set=s=01", "prog"}, "--set"},
      {{"--lo", "look", "--set", "m=07", "--fr", "o", "prog"}, "--load,--set,--from"},
      {{"--from=o", "a", "b"}, "--from"},
      {{"--undo", "prog"}, "--undo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    EXPECT_EQ(Parse(c.args).made_by, c.made_by);
  }
}

// One scan after another starts afresh (the C library's scan keeps its place in globals).
TEST(ParseCommandLine, EachParseStartsAfresh) {
  // These two leave the scan in awkward places: the first fails with x still to come, and the
  // second is settled by -h with V left in the same cluster. A position kept from either would
  // make the next parse begin in the wrong spot.
  EXPECT_EQ(Parse({"--bogus", "x"}).kind, Kind::UsageError);
  EXPECT_EQ(Parse({"-hV"}).kind, Kind::Help);
  // The first round follows a scan that was settled early, the second one that read its whole
  // list.
  for (int i = 0; i < 2; ++i) {
    const Request r = Parse({"--list", "a", "b"});
    EXPECT_EQ(r.kind, Kind::List);
    EXPECT_EQ(r.names, (std::vector<std::string>{"a", "b"}));
  }
}

struct ErrorCase {
  std::vector<std::string_view> args;
  Kind kind;
  std::string error;
};

TEST(ParseCommandLine, SaysWhatIsWrongBeforeAnyFileIsOpened) {
  const std::string labels =
      "the labels are Main Screen Text, Status Line, Window Text, Window Highlight, "
      "Window Border";
  const std::string unknown =
      ": huepatch --help lists the options, and a name that starts with - goes after --";
  const std::string history_alone =
      "--history writes nothing, so it goes with none of --list, --check, --fix, --set, --from, "
      "--load and --undo";
  const std::string undo_alone =
      "--undo writes the block from before the last recorded write, so it goes with none of "
      "--list, --check, --fix, --set, --from and --load";
  const ErrorCase cases[] = {
      {{"--bogus", "prog"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"-prog"}, Kind::UsageError, "Unknown option -p" + unknown},
      {{"-hx"}, Kind::Help, ""},  // -h first
      {{"-xh"}, Kind::UsageError, "Unknown option -x" + unknown},
      {{"--bogus=1"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"--=1", "prog"}, Kind::UsageError, "Unknown option --" + unknown},
      {{"--\x1b[2J"}, Kind::UsageError, "Unknown option --?[2J" + unknown},
      {{"--list", "-x", "prog"}, Kind::UsageError, "Unknown option -x" + unknown},
      {{"prog", "--bogus"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"--listing", "prog"}, Kind::UsageError, "Unknown option --listing" + unknown},
      {{"--l", "prog"}, Kind::UsageError, "Ambiguous option --l: it fits --list and --load"},
      {{"--l=x", "prog"}, Kind::UsageError, "Ambiguous option --l: it fits --list and --load"},
      {{"--set"}, Kind::UsageError, "--set needs a setting: LABEL=CC or LABEL=CC/MM"},
      {{"--set="}, Kind::UsageError, "--set needs a setting: LABEL=CC or LABEL=CC/MM"},
      {{"--from"},
       Kind::UsageError,
       "--from needs the name of the program to take the colours from"},
      {{"prog", "--lo"},
       Kind::UsageError,
       "--load needs the name of a file that --list wrote, or - to read it"},
      {{"--list=yes", "prog"}, Kind::UsageError, "--list takes no argument"},
      {{"--li=yes", "prog"}, Kind::UsageError, "--list takes no argument"},
      {{"--help=me"}, Kind::UsageError, "--help takes no argument"},
      {{"--list"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--list", "--"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--set", "m=07", ""}, Kind::UsageError, "The options need the target's name after them"},
      {{"--set", "m=07", "a", ""}, Kind::UsageError, "An empty argument names no target"},
      {{"--list", "--set", "m=07", "prog"},
       Kind::UsageError,
       "--list writes nothing, so it goes with none of --set, --from and --load"},
      {{"--from", "a", "--list", "prog"},
       Kind::UsageError,
       "--list writes nothing, so it goes with none of --set, --from and --load"},
      {{"prog", "--load", "look", "--list"},
       Kind::UsageError,
       "--list writes nothing, so it goes with none of --set, --from and --load"},
      {{"--history", "--set", "m=07", "prog"}, Kind::UsageError, history_alone},
      {{"prog", "--list", "--history"}, Kind::UsageError, history_alone},
      {{"--undo", "--history", "prog"}, Kind::UsageError, history_alone},
      {{"--undo", "--from", "o", "prog"}, Kind::UsageError, undo_alone},
      {{"--check", "--undo", "prog"}, Kind::UsageError, undo_alone},
      {{"--undo"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--history"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--undo=1", "prog"}, Kind::UsageError, "--undo takes no argument"},
      {{"--from", "a", "--from", "b", "prog"}, Kind::UsageError, "--from may be given only once"},
      {{"--load", "a", "--lo=a", "prog"}, Kind::UsageError, "--load may be given only once"},
      // One pair set twice: which value was meant is a guess, so neither is taken.
      {{"--set", "main=11/01", "--set", "main=22", "prog"},
       Kind::UsageError,
       "Two settings for Main Screen Text: --set main=11/01 and --set main=22"},
      {{"--set", "status=5E", "--set", "window b=00", "--set", "S=01", "prog"},
       Kind::UsageError,
       "Two settings for Status Line: --set status=5E and --set S=01"},
      {{"--set", "Status Line=5E", "--set", "status line=5E", "prog"},
       Kind::UsageError,
       "Two settings for Status Line: --set Status Line=5E and --set status line=5E"},
      // A usage error outweighs a bad setting before it.
      {{"--set", "x=1", "--bogus", "prog"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"--set", "x=1", "prog"}, Kind::BadSetting, "Unknown label in --set x=1: " + labels},
      {{"--set", "m=1", "--set", "m=2", "prog"},
       Kind::BadSetting,
       "Not two hex digits in --set m=1: a value is CC or CC/MM, as in 1E/0F"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Request r = Parse(c.args);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.settings.empty());
  }
}

// Each --set is checked on its own, and the first one that is wrong is reported.
TEST(ParsePairSetting, TakesALabelAndOneOrTwoHexBytes) {
  const std::string labels =
      "the labels are Main Screen Text, Status Line, Window Text, Window Highlight, "
      "Window Border";
  const std::string hex = ": a value is CC or CC/MM, as in 1E/0F";
  // Each row has either a setting or an error, never both. The argument is split at its first "=":
  // in status=5E=70 the label is fine and 5E=70 fails as a value. A label matches by prefix in any
  // letter case if it fits just one pair. Each value is exactly two hex digits, without 0x, and a
  // slash requires a second value. A missing mono value is std::nullopt, which differs from a
  // given 00.
  const struct {
    std::string_view argument;
    std::optional<PairSetting> setting;
    std::string error;
  } cases[] = {
      {"Main Screen Text=4F/0F", PairSetting{kMain, 0x4F, 0x0F}, ""},
      {"status=5e", PairSetting{kStatus, 0x5E, std::nullopt}, ""},
      {"window b=00/ff", PairSetting{kBorder, 0x00, 0xFF}, ""},
      {" status = 5E ", PairSetting{kStatus, 0x5E, std::nullopt}, ""},
      {"status", std::nullopt, "No \"=\" in --set status: a setting is LABEL=CC or LABEL=CC/MM"},
      {"=4F", std::nullopt, "No label in --set =4F: " + labels},
      {" =4F", std::nullopt, "No label in --set  =4F: " + labels},
      {"foo=4F", std::nullopt, "Unknown label in --set foo=4F: " + labels},
      {"window=1F", std::nullopt,
       "Ambiguous label in --set window=1F: it fits Window Text, Window Highlight and Window "
       "Border"},
      {"status=5", std::nullopt, "Not two hex digits in --set status=5" + hex},
      {"status=5E5", std::nullopt, "Not two hex digits in --set status=5E5" + hex},
      {"status=", std::nullopt, "Not two hex digits in --set status=" + hex},
      {"status=0x5E", std::nullopt, "Not two hex digits in --set status=0x5E" + hex},
      {"status=G0", std::nullopt, "Not two hex digits in --set status=G0" + hex},
      {"status=5E/", std::nullopt, "Not two hex digits in --set status=5E/" + hex},
      {"status=5E/7", std::nullopt, "Not two hex digits in --set status=5E/7" + hex},
      {"status=5E/70/70", std::nullopt, "Not two hex digits in --set status=5E/70/70" + hex},
      {"status=/70", std::nullopt, "Not two hex digits in --set status=/70" + hex},
      {"status=5E=70", std::nullopt, "Not two hex digits in --set status=5E=70" + hex},
      {"st\x01=5E", std::nullopt, "Unknown label in --set st?=5E: " + labels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.argument));
    const SettingParse parsed = ParsePairSetting(c.argument);
    EXPECT_EQ(parsed.setting, c.setting);
    // The message quotes the argument with its spaces, though they are ignored in parsing: " =4F"
    // leaves two blanks after --set.
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace driver
