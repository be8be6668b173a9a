// The tool on terminals of every size, and on terminals resized under it: what shows outside
// the windows, where the cursor is, and what the run costs.
#include <gtest/gtest.h>

#include <string>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

// The colors screen's frame (4,4)-(32,12) and the chart's (1,13)-(51,22), each with its
// shadow: two columns right of the frame from its second row down, one row below it from its
// third column on.
bool CoveredByAWindow(int x, int y) {
  struct Frame {
    int x1, y1, x2, y2;
  };
  for (const Frame f : {Frame{4, 4, 32, 12}, Frame{1, 13, 51, 22}}) {
    if (x >= f.x1 && x <= f.x2 && y >= f.y1 && y <= f.y2) return true;
    if (x > f.x2 && x <= f.x2 + 2 && y > f.y1 && y <= f.y2 + 1) return true;
    if (y == f.y2 + 1 && x >= f.x1 + 2 && x <= f.x2 + 2) return true;
  }
  return false;
}

// Every cell of the emulator that no window covers is blank in its default colours; the
// first that is not, or "".
std::string FirstCellNotTheTerminalsOwn(const PtySession& session, int columns, int rows) {
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) {
      if (CoveredByAWindow(x, y)) continue;
      const ScreenCell cell = session.Cell(x, y);
      if (cell.glyph != U' ' || !cell.fg.is_default || !cell.bg.is_default || cell.reverse)
        return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

// What no window covers is the terminal's own (a light theme keeps its light background),
// before any resize and after the terminal has grown, where the rest is blanked the same way.
TEST_F(ColorsRun, CellsNoWindowCoversAreTheTerminalsOwnBeforeAndAfterGrowing) {
  PtyOptions options;
  options.columns = 100, options.rows = 30;
  options.reported_columns = 80, options.reported_rows = 25;
  Start(Fixture::Make(), options);
  EXPECT_EQ(FirstCellNotTheTerminalsOwn(session_, 80, 25), "");
  EXPECT_FALSE(session_.Cell(kFields[0].x, kFields[0].y).bg.is_default) << "the windows' own";
  EXPECT_FALSE(session_.Cell(52, 14).bg.is_default) << "the chart's shadow";

  session_.Scribble("\x1b[41m\x1b[2J\x1b[0m");  // red all over, as other output might leave it
  session_.ResizePty(100, 30);
  ASSERT_TRUE(session_.WaitFor([&] {
    return session_.Cell(100, 30).bg.is_default && session_.CursorVisible() &&
           session_.RowText(6).find("Main Screen Text") != std::string::npos;
  })) << session_.ScreenText();
  EXPECT_EQ(FirstCellNotTheTerminalsOwn(session_, 100, 30), "");

  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  ExpectTerminalGivenBack(session_);
}

}  // namespace
}  // namespace e2e
