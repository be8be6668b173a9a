/*
 * Feeds saved look texts to ParseLook and checks both halves of what it returns: the pairs and the
 * error message. A table holds one text per case with its expected outcome, and a single loop runs
 * them. Accepted texts give their pairs in the order of their lines; refused ones give no pairs
 * and a message that, unless no pair is named at all, starts with the line's number.
 */
#include "driver/look.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {
namespace {

// Pair indices in the order in which the error text lists the labels.
constexpr std::size_t kMain = 0, kStatus = 1, kText = 2, kHighlight = 3, kBorder = 4;

// When error is set, pairs stays empty, since a refused look yields none.
struct LookCase {
  const char* what;
  std::string text;
  std::vector<PairSetting> pairs;
  std::string error;  // empty: the look is taken
};

TEST(ParseLook, TakesWhatListWritesAndNamesTheLineThatIsWrong) {
  const std::string labels =
      "the labels are Main Screen Text, Status Line, Window Text, Window Highlight, "
      "Window Border";
  const LookCase cases[] = {
      {"--list's own lines",
       "80 81 Main Screen Text\n86 87 Status Line\nB2 B3 Window Text\nB4 B5 Window Highlight\n"
       "B6 B7 Window Border\n",
       {{kMain, 0x80, 0x81},
        {kStatus, 0x86, 0x87},
        {kText, 0xB2, 0xB3},
        {kHighlight, 0xB4, 0xB5},
        {kBorder, 0xB6, 0xB7}},
       ""},
      {"labels as --set takes them, some pairs only, any order, no last LF",
       "1e 0f window b\n  2F\t70   STATUS  \n",
       {{kBorder, 0x1E, 0x0F}, {kStatus, 0x2F, 0x70}},
       ""},
      {"empty lines and CR LF line ends",
       "\n   \r\n07 70 Main Screen Text\r\n\n",
       {{kMain, 0x07, 0x70}},
       ""},
      {"nothing",
       "",
       {},
       "The look saved names no pair: --list writes one CC MM Label line for each"},
      {"blank lines only",
       "\n \t\n",
       {},
       "The look saved names no pair: --list writes one CC MM Label line for each"},
      {"no mono byte",
       "07 70 Main Screen Text\n1E Status Line\n",
       {},
       "Line 2 of the look saved: not CC MM Label, as --list writes: 1E Status Line"},
      {"no label",
       "07 70\n",
       {},
       "Line 1 of the look saved: not CC MM Label, as --list writes: 07 70"},
      {"three digits",
       "070 70 Main\n",
       {},
       "Line 1 of the look saved: not CC MM Label, as --list writes: 070 70 Main"},
      {"not hex",
       "0G 70 Main\n",
       {},
       "Line 1 of the look saved: not CC MM Label, as --list writes: 0G 70 Main"},
      {"a line of a listing of several names",
       "prog: 07 70 Main Screen Text\n",
       {},
       "Line 1 of the look saved: not CC MM Label, as --list writes: prog: 07 70 Main Screen Text"},
      {"unknown label",
       "\n07 70 Menu\n",
       {},
       "Line 2 of the look saved: unknown label Menu: " + labels},
      {"ambiguous label",
       "07 70 Window\n",
       {},
       "Line 1 of the look saved: ambiguous label Window: it fits Window Text, Window Highlight "
       "and Window Border"},
      {"a pair twice",
       "07 70 Main\n1E 0F Status\n\n70 07 main screen text\n",
       {},
       "Line 4 of the look saved: Main Screen Text again, after line 1"},
      {"controls shown as ?",
       "07 70 \x1b[2J\n",
       {},
       "Line 1 of the look saved: unknown label ?[2J: " + labels},
      {"a binary file",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0",
                   9),
       {},
       "Line 1 of the look saved: not CC MM Label, as --list writes: ?ELF?????"},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LookParse look = ParseLook(c.text, "saved");
    EXPECT_EQ(look.pairs, c.pairs);
    EXPECT_EQ(look.error, c.error);
  }
}

}  // namespace
}  // namespace driver
