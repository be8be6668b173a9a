// The tool's frames outside UTF-8, where the boxes come from the terminal's line-drawing
// set: on terminals that select it with SO once enacs has made it the second set (screen,
// tmux, vt100, the Linux console) as on those that select it directly (xterm).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

class LineDrawing : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(LineDrawing, FramesOutsideUtf8AreBoxes) {
  launch_.terminal.env = {std::string("TERM=") + GetParam(), "LANG=C", "PATH=/usr/bin:/bin"};
  Start();
  // The colors screen's single-line frame (4,4)-(32,12), its header between the lines, and
  // the chart's double-line frame (1,13)-(51,22), drawn with the single lines.
  struct Expected {
    int x, y;
    char32_t glyph;
  };
  for (const Expected& e :
       {Expected{4, 4, U'┌'}, Expected{5, 4, U'─'}, Expected{32, 4, U'┐'}, Expected{4, 8, U'│'},
        Expected{4, 12, U'└'}, Expected{32, 12, U'┘'}, Expected{1, 13, U'┌'},
        Expected{30, 13, U'─'}, Expected{51, 22, U'┘'}, Expected{51, 17, U'│'}}) {
    EXPECT_EQ(session_.Cell(e.x, e.y).glyph, e.glyph) << e.x << "," << e.y;
  }
  EXPECT_NE(session_.RowText(4).find(" Set TARGET Colors "), std::string::npos)
      << session_.ScreenText();
  EXPECT_NE(session_.RowText(6).find("Main Screen Text"), std::string::npos);
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " not updated") << "plain letters after it";
  EXPECT_FALSE(session_.AltScreen());
  EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineDrawing,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color", "vt100",
                                           "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace e2e
