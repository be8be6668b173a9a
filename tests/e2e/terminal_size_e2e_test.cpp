// The tool on terminals of every size, and on terminals resized under it: what shows outside
// the windows, where the cursor is, and what the run costs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

// The colors screen's frame (4,4)-(32,12) and the chart's (1,13)-(51,22), each with its
// shadow: two columns right of the frame from its second row down, one row below it from its
// third column on; and, on a terminal of 80 columns or more, the preview from column 56 to
// the right edge in rows 1 to 22; and the keys hint in row 24 (libvterm does not say that
// Ctrl+Enter comes apart from Enter).
bool CoveredByAWindow(int x, int y, bool preview) {
  if (preview && x >= 56 && y <= 22) return true;
  if (y == 24 && x >= 2 && x < 2 + static_cast<int>(kKeysHint.size())) return true;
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
std::string FirstCellNotTheTerminalsOwn(const PtySession& session, int columns, int rows,
                                        bool preview = true) {
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) {
      if (CoveredByAWindow(x, y, preview)) continue;
      const ScreenCell cell = session.Cell(x, y);
      if (cell.glyph != U' ' || !cell.fg.is_default || !cell.bg.is_default || cell.reverse)
        return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

// The peak memory of a process so far (VmHWM), in kB; -1 when it cannot be read.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// The peak memory of a run whose pty reports this size, once its screen is up.
long PeakWithTheScreenShown(Command command, int columns, int rows) {
  command.terminal.reported_columns = columns, command.terminal.reported_rows = rows;
  ProgramRun run;
  if (!run.Start(command) || !run.WaitForScreen()) return -1;
  const long peak = PeakKb(run.Session().Pid());
  run.Session().Send("\x1b");
  run.WaitEnd();
  return peak;
}

// A terminal that claims to be enormous costs what an ordinary one does, and the run works
// on it: the windows at their places, an edit accepted and written, the terminal given back.
class HugeTerminal : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(HugeTerminal, CostsWhatAnOrdinaryOneDoesAndTheRunWorks) {
  const int size = GetParam();
  const long ordinary = PeakWithTheScreenShown(launch_, 80, 25);
  ASSERT_GT(ordinary, 0);

  launch_.terminal.reported_columns = size, launch_.terminal.reported_rows = size;
  // The grid stops at 512 columns, and the preview stands up to its edge: an emulator that
  // wide shows every cell sent.
  launch_.terminal.columns = 512;
  Start();
  const long huge = PeakKb(session_.Pid());
  EXPECT_LT(huge - ordinary, 8 * 1024) << "kB: " << huge << " against " << ordinary;
  EXPECT_EQ(FirstCellNotTheTerminalsOwn(session_, 80, 25), "");
  session_.Send("7\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x78));
  ExpectTerminalGivenBack(session_);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeTerminal, ::testing::Values(10000, 65535));

class TerminalSize : public EndToEnd {};

// What no window covers is the terminal's own (a light theme keeps its light background),
// before any resize and after the terminal has grown, where the rest is blanked the same way.
TEST_F(TerminalSize, CellsNoWindowCoversAreTheTerminalsOwnBeforeAndAfterGrowing) {
  launch_.terminal.columns = 100, launch_.terminal.rows = 30;
  launch_.terminal.reported_columns = 80, launch_.terminal.reported_rows = 25;
  Start();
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

// The cursor shows only in the field being edited: a shrink that leaves the field off the
// terminal hides it (also while typing goes on there), and growing back shows it in the
// field again.
TEST_F(TerminalSize, TheCursorHidesWhileTheFieldIsOffTheTerminal) {
  Start();
  session_.Scribble("\x1b[H\x1b[2J");
  session_.ResizePty(20, 8);  // field 1 stands at column 24
  EXPECT_TRUE(session_.WaitFor([&] { return !session_.CursorVisible(); }));
  EXPECT_TRUE(session_.WaitForText("Set TARG")) << "repainted";
  session_.Send("7");
  session_.Pump(100ms);
  EXPECT_FALSE(session_.CursorVisible()) << session_.CursorX() << "," << session_.CursorY();

  session_.ResizePty(80, 25);
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1)) << session_.ScreenText();
  EXPECT_EQ(session_.Cell(kFields[0].x, kFields[0].y).glyph, U'7');
  LeaveWithEsc();
}

}  // namespace
}  // namespace e2e
