#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// Found by the test's printer through the type's namespace.
void PrintTo(const PairSetting& s, std::ostream* os) {
  *os << "{" << s.edited << ", " << int{s.colour} << ", "
      << (s.mono ? std::to_string(*s.mono) : "-") << "}";
}

namespace {

using Kind = Request::Kind;

// The arguments as a trace shows them, each in brackets.
std::string Shown(const std::vector<std::string_view>& args) {
  std::string shown;
  for (std::string_view a : args) shown += "[" + std::string(a) + "] ";
  return shown;
}

struct Case {
  std::vector<std::string_view> args;
  Kind kind;
  std::string name = {};
  std::optional<std::string> from = std::nullopt;
  std::vector<PairSetting> settings = {};
};

// The pairs by their place in the entry window.
constexpr std::size_t kMain = 0, kStatus = 1, kText = 2, kBorder = 4;

TEST(ParseCommandLine, GivesWhatTheArgumentsAskFor) {
  const Case cases[] = {
      // The plain form, as it always was: the first argument, the rest ignored.
      {{}, Kind::Syntax},
      {{""}, Kind::Syntax},
      {{"", "prog"}, Kind::Syntax},
      {{"prog"}, Kind::Edit, "prog"},
      {{"a", "b"}, Kind::Edit, "a"},
      {{"prog", "--list"}, Kind::Edit, "prog"},  // options go before the name
      {{"-"}, Kind::Edit, "-"},
      // "--" ends the options, for a name that starts with "-".
      {{"--", "-prog"}, Kind::Edit, "-prog"},
      {{"--", "--list"}, Kind::Edit, "--list"},
      {{"--"}, Kind::Syntax},
      {{"--", ""}, Kind::Syntax},
      {{"--list", "prog"}, Kind::List, "prog"},
      {{"--list", "--", "-prog"}, Kind::List, "-prog"},
      {{"--list", "--list", "prog"}, Kind::List, "prog"},
      {{"--help"}, Kind::Help},
      {{"--version"}, Kind::Version},
      {{"--help", "--bogus"}, Kind::Help},  // read in order: help is given first
      {{"--list", "--version", "prog"}, Kind::Version},
      {{"--set", "Main Screen Text=4F/0F", "--set", "status=5E", "prog"},
       Kind::Set,
       "prog",
       std::nullopt,
       {{kMain, 0x4F, 0x0F}, {kStatus, 0x5E, std::nullopt}}},
      {{"--set=window t = 1f / 70 ", "prog"},
       Kind::Set,
       "prog",
       std::nullopt,
       {{kText, 0x1F, 0x70}}},
      {{"--set", "status=5E", "--set", "s=01", "prog"},
       Kind::Set,
       "prog",
       std::nullopt,
       {{kStatus, 0x5E, std::nullopt}, {kStatus, 0x01, std::nullopt}}},
      {{"--from", "other", "prog"}, Kind::Set, "prog", "other"},
      {{"--from=other", "--set", "m=07", "prog"},
       Kind::Set,
       "prog",
       "other",
       {{kMain, 0x07, std::nullopt}}},
      {{"--from", "--list", "prog"}, Kind::Set, "prog", "--list"},  // an argument, as given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Request r = ParseCommandLine(c.args);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.settings, c.settings);
    EXPECT_EQ(r.error, "");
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
  const ErrorCase cases[] = {
      {{"--bogus", "prog"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"-prog"}, Kind::UsageError, "Unknown option -prog" + unknown},
      {{"--lis", "prog"}, Kind::UsageError, "Unknown option --lis" + unknown},
      {{"--bogus=1"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"--\x1b[2J"}, Kind::UsageError, "Unknown option --?[2J" + unknown},
      {{"--list", "-x", "prog"}, Kind::UsageError, "Unknown option -x" + unknown},
      {{"--set"}, Kind::UsageError, "--set needs a setting: LABEL=CC or LABEL=CC/MM"},
      {{"--set="}, Kind::UsageError, "--set needs a setting: LABEL=CC or LABEL=CC/MM"},
      {{"--from"},
       Kind::UsageError,
       "--from needs the name of the program to take the colours from"},
      {{"--list=yes", "prog"}, Kind::UsageError, "--list takes no argument"},
      {{"--list"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--list", "--"}, Kind::UsageError, "The options need the target's name after them"},
      {{"--set", "m=07", ""}, Kind::UsageError, "The options need the target's name after them"},
      {{"--list", "a", "b"}, Kind::UsageError, "One target at a time, not 2: a b"},
      {{"--set", "m=07", "a", "--list"}, Kind::UsageError, "One target at a time, not 2: a --list"},
      {{"--list", "--set", "m=07", "prog"},
       Kind::UsageError,
       "--list writes nothing, so it goes with neither --set nor --from"},
      {{"--from", "a", "--list", "prog"},
       Kind::UsageError,
       "--list writes nothing, so it goes with neither --set nor --from"},
      {{"--from", "a", "--from", "b", "prog"}, Kind::UsageError, "--from may be given only once"},
      // A usage error outweighs a bad setting before it.
      {{"--set", "x=1", "--bogus", "prog"}, Kind::UsageError, "Unknown option --bogus" + unknown},
      {{"--set", "x=1", "prog"}, Kind::BadSetting, "Unknown label in --set x=1: " + labels},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Request r = ParseCommandLine(c.args);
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
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace driver
