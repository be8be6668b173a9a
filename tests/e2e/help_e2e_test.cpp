// F1 through a real terminal emulator: a framed window of help for the current field over
// the screen, in every form terminals send F1; any key closes it and does nothing else, and
// the screen, the cursor and the edit are as before.
#include <gtest/gtest.h>

#include <string>

#include "e2e/huepatch_session.h"
#include "support/help_golden.h"

namespace e2e {
namespace {

constexpr const char* kDown = "\x1b[B";

class Help : public EndToEnd {
 protected:
  // Field 7, Window Highlight's colour byte: B4 in the target's block.
  void ToWindowHighlight() {
    for (int i = 0; i < 3; ++i) session_.Send(kDown);
    ASSERT_TRUE(WaitForCursor(session_, kFields[6])) << session_.ScreenText();
  }
  bool HelpShows() {
    return session_.WaitFor([&] {
      return TextAt(session_, 14, 2, 24) == " Help: Window Highlight " && !session_.CursorVisible();
    });
  }
  std::string Screen(int columns, int rows) const {
    return GoldenRows(session_, 1, 1, columns, rows, kLegend);
  }
  // The program's own colours, the chart's and preview's cells left as '?'.
  const AttrLegend kLegend{{0x13, 'f'}, {0x1E, 'y'}, {0x1B, 'c'},
                           {0x34, 'S'}, {0x31, 'R'}, {0x08, 's'}};
};

// Window Highlight's colour byte, B4 (red on cyan, blinking: 2.7:1), and its nearest
// readable choice B1, blue on cyan (4.7:1), over the screen and the chart, with a shadow.
const std::string kHighlightHelp =
    testsupport::WindowHighlightHelp("B4", "2.7:1, under 4.5:1", "B1", "4.7:1 (--fix)");

// Every cell's glyph and colours, as one string.
std::string Cells(const PtySession& session, int columns, int rows) {
  std::string cells;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) {
      const ScreenCell& cell = session.Cell(x, y);
      const std::optional<std::uint8_t> attr = AttributeOf(cell);
      cells += Utf8(cell.glyph) + (cell.bg.is_default ? "d" : attr ? std::to_string(*attr) : "?");
    }
    cells += "\n";
  }
  return cells;
}

// At 80x25 and on the smallest screen, 51x22, where the shadow lies beyond the right edge:
// the window, the hidden cursor; then a hex digit closes it without being typed, and the
// screen and the cursor are as before F1. Esc then leaves, the file untouched.
void ShowsHelpAndAKeyClosesIt(PtySession& session, int columns, int rows) {
  const std::string before = Cells(session, columns, rows);
  session.Send("\x1bOP");
  ASSERT_TRUE(session.WaitFor([&] {
    return TextAt(session, 14, 2, 24) == " Help: Window Highlight " && !session.CursorVisible();
  })) << session.ScreenText();
  const AttrLegend legend{{0x13, 'f'}, {0x1E, 'y'}, {0x1B, 'c'},
                          {0x34, 'S'}, {0x31, 'R'}, {0x08, 's'}};
  const int right = std::min(columns, 53);
  EXPECT_EQ(GoldenRows(session, 1, 2, right, 19, legend),
            testsupport::WithoutLastCells(kHighlightHelp, static_cast<std::size_t>(53 - right)));
  session.Send("5");
  ASSERT_TRUE(WaitForCursor(session, kFields[6])) << session.ScreenText();
  EXPECT_EQ(Cells(session, columns, rows), before);
  EXPECT_EQ(TextAt(session, kFields[6].x, kFields[6].y, 2), "B4") << "the 5 was not typed";
}

TEST_F(Help, F1ShowsHelpForTheFieldAt80x25) {
  Start();
  ToWindowHighlight();
  ShowsHelpAndAKeyClosesIt(session_, 80, 25);
  LeaveWithEsc();
}

TEST_F(Help, F1ShowsHelpForTheFieldAt51x22) {
  launch_.terminal.columns = 51, launch_.terminal.rows = 22;
  Start();
  ToWindowHighlight();
  ShowsHelpAndAKeyClosesIt(session_, 51, 22);
  LeaveWithEsc();
}

// Every form terminals send F1 in opens it (xterm's and tmux's SS3 P, rxvt's CSI 11 ~,
// xterm's and kitty's CSI 1 P and CSI P, the Linux console's CSI [ A), and whatever closes
// it does nothing else: Esc does not leave, Ctrl+J does not accept, Tab does not move.
TEST_F(Help, EveryFormOfF1OpensItAndTheKeyThatClosesItDoesNothingElse) {
  Start();
  ToWindowHighlight();
  const char* const forms[] = {"\x1bOP", "\x1b[11~", "\x1b[1P", "\x1b[P", "\x1b[1;1P", "\x1b[[A"};
  const char* const closers[] = {"\x1b", "\n", "\t", "x", "\x1b[<0;10;15M", "\x03"};
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    SCOPED_TRACE(i);
    session_.Send(forms[i]);
    ASSERT_TRUE(HelpShows()) << session_.ScreenText();
    session_.Send(closers[i]);
    ASSERT_TRUE(WaitForCursor(session_, kFields[6])) << session_.ScreenText();
    EXPECT_EQ(TextAt(session_, 4, 4, 29), "┌──── Set TARGET Colors ────┐");
  }
  EXPECT_EQ(TextAt(session_, kFields[6].x, kFields[6].y, 2), "B4") << "the click picked nothing";
  LeaveWithEsc();
}

// On a monochrome terminal, for a mono byte: its look and the readable choice, their samples
// as the monochrome display shows them; the window in the mono bytes of the program's pairs.
TEST_F(Help, OnAMonochromeTerminalTheMonoBytesLook) {
  launch_.terminal.columns = 51, launch_.terminal.rows = 22;
  launch_.terminal.env.push_back("NO_COLOR=1");
  target_.Write(target_.With(53, 0x88));  // Window Highlight's mono byte: shows no text
  Start();
  ToWindowHighlight();
  session_.Send("\t");  // field 8, its mono byte
  ASSERT_TRUE(WaitForCursor(session_, kFields[7])) << session_.ScreenText();
  session_.Send("\x1b[11~");
  ASSERT_TRUE(HelpShows()) << session_.ScreenText();
  // 07 normal, 0F bright, 70 reverse (the current field under the window is hidden).
  const AttrLegend mono{{0x07, '.'}, {0x0F, 'B'}, {0x70, 'r'}};
  // The sample of 88 shows no text; 8F's is bright (and blinks).
  EXPECT_EQ(GoldenRows(session_, 1, 3, 51, 7, {}, mono),
            "│ Colours the highlighted line of a window.       │\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.\n"
            "│ Its mono byte, as monochrome displays show it.  │\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.\n"
            "│                                                 │\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.\n"
            "│ Now       88            shows no text           │\n"
            "............BBBB........BBBBBBBBBBBBBBBBBBBBBBBBBB.\n"
            "│ Readable  8F   Sample   bright, blinking (--fix)│\n"
            "............BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.\n");
  EXPECT_TRUE(session_.Cell(18, 7).blink) << "8F blinks";
  session_.Send("q");
  ASSERT_TRUE(WaitForCursor(session_, kFields[7])) << session_.ScreenText();
  LeaveWithEsc();
}

// A resize while it shows: the terminal is repainted whole, the help on top of the preview
// laid out to the new right edge; closed, the screen shows the windows as before.
TEST_F(Help, AResizeWhileItShowsRepaintsIt) {
  launch_.terminal.columns = 100, launch_.terminal.rows = 30;
  launch_.terminal.reported_columns = 80, launch_.terminal.reported_rows = 25;
  Start();
  ToWindowHighlight();
  session_.Send("\x1bOP");
  ASSERT_TRUE(HelpShows()) << session_.ScreenText();
  session_.ResizePty(100, 30);
  ASSERT_TRUE(session_.WaitFor([&] { return AttributeOf(session_.Cell(100, 2)).has_value(); }))
      << "the preview reaches the new edge\n"
      << session_.ScreenText();
  EXPECT_EQ(GoldenRows(session_, 1, 2, 53, 19, kLegend), kHighlightHelp);
  EXPECT_FALSE(session_.CursorVisible());
  session_.Send(" ");
  ASSERT_TRUE(WaitForCursor(session_, kFields[6])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, 4, 4, 29), "┌──── Set TARGET Colors ────┐");
  EXPECT_EQ(TextAt(session_, 1, 14, 51), "│ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F │");
  LeaveWithEsc();
}

}  // namespace
}  // namespace e2e
