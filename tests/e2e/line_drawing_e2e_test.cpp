// The tool's frames outside UTF-8, where the boxes come from the terminal's line-drawing
// set: on terminals that select it with SO once enacs has made it the second set (screen,
// tmux, vt100, the Linux console) as on those that select it directly (xterm).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

struct LineTerminal {
  const char* term;
  bool mono;  // the chart's cells 00 and 08 are the monochrome display's invisible ones
};
void PrintTo(const LineTerminal& t, std::ostream* os) {
  *os << t.term;
}

class LineDrawing : public EndToEnd, public ::testing::WithParamInterface<LineTerminal> {};

TEST_P(LineDrawing, FramesOutsideUtf8AreBoxes) {
  launch_.terminal.env = {std::string("TERM=") + GetParam().term, "LANG=C", "PATH=/usr/bin:/bin"};
  Start();
  // The colors screen's single-line frame, its header between the lines, and the chart's
  // double-line frame drawn with the single lines; the colours differ by terminal.
  const std::string chart_row_0 = GetParam().mono
                                      ? "│    01 02 03 04 05 06 07    09 0A 0B 0C 0D 0E 0F │  \n"
                                      : "│ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F │  \n";
  EXPECT_EQ(TextRows(session_, 1, 3, 53, 23),
            "                                                     \n"
            "   ┌──── Set TARGET Colors ────┐                     \n"
            "   │                 Color Mono│                     \n"
            "   │ Main Screen Text  80   81 │                     \n"
            "   │ Status Line       86   87 │                     \n"
            "   │                           │                     \n"
            "   │ Window Text       B2   B3 │                     \n"
            "   │ Window Highlight  B4   B5 │                     \n"
            "   │ Window Border     B6   B7 │                     \n"
            "   └<^Enter>Accepts, <ESC>Exits┘                     \n"
            "┌─────────────────────────────────────────────────┐  \n" +
                chart_row_0 +
                "│ 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F │  \n"
                "│ 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F │  \n"
                "│ 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F │  \n"
                "│ 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F │  \n"
                "│ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F │  \n"
                "│ 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F │  \n"
                "│ 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F │  \n"
                "└─────────────────────────────────────────────────┘  \n"
                "                                                     \n");
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " not updated") << "plain letters after it";
  EXPECT_FALSE(session_.AltScreen());
  EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineDrawing,
                         ::testing::Values(LineTerminal{"xterm-256color", false},
                                           LineTerminal{"screen", false},
                                           LineTerminal{"tmux-256color", false},
                                           LineTerminal{"vt100", true},
                                           LineTerminal{"linux", false},
                                           // In /usr/share/terminfo alone (ncurses-term), where
                                           // the others stand in /lib/terminfo: the terminfo
                                           // reader linked in looks in both.
                                           LineTerminal{"xterm-direct", false}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace e2e
