// Keys as real terminals send them, through the tool's colors screen in an 80x25
// pseudo-terminal read by a terminal emulator.
#include <gtest/gtest.h>
#include <vterm.h>

#include <thread>

#include "e2e/huepatch_session.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

// Every form of Ctrl+Enter accepts: the typed value is written and the run reports success.
struct AcceptCase {
  const char* name;
  const char* bytes;
};
class AcceptKey : public EndToEnd, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptKey, WritesTheBlockAndReportsSuccess) {
  Start();
  session_.Send("4a");  // field 1, then on to field 2
  ASSERT_TRUE(WaitForCursor(session_, kFields[1])) << session_.ScreenText();
  session_.Send(GetParam().bytes);
  const ExitStatus status = End();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x4A));
  ExpectTerminalGivenBack(session_);
}

INSTANTIATE_TEST_SUITE_P(Forms, AcceptKey,
                         ::testing::Values(AcceptCase{"kitty", "\x1b[13;5u"},
                                           AcceptCase{"modifyOtherKeys", "\x1b[27;5;13~"},
                                           AcceptCase{"CtrlJ", "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that only move: seen in where the cursor lands. Esc then leaves the file alone.
struct MoveCase {
  const char* name;
  const char* before;  // keys that lead to the start field
  int start_field;     // 0-based
  const char* key;
  int end_field;
};
class MoveKey : public EndToEnd, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveKey, ReachesItsCommand) {
  const MoveCase& c = GetParam();
  Start();
  session_.Send(c.before);
  ASSERT_TRUE(WaitForCursor(session_, kFields[c.start_field])) << session_.ScreenText();
  session_.Send(c.key);
  EXPECT_TRUE(WaitForCursor(session_, kFields[c.end_field]))
      << session_.CursorX() << "," << session_.CursorY() << "\n"
      << session_.ScreenText();
  LeaveWithEsc();
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " not updated");
}

INSTANTIATE_TEST_SUITE_P(Keys, MoveKey,
                         ::testing::Values(MoveCase{"ShiftTab", "\t\t", 2, "\x1b[Z", 1},
                                           MoveCase{"CtrlPgDn", "", 0, "\x1b[6;5~", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

class Keys : public EndToEnd {};

// A key sequence that comes behind a long burst of typing is still one key, however long
// the keys before it take to handle: 255 digits and an arrow in one write, and the terminal's
// output held meanwhile, so that the first read (the digits and the arrow's ESC) is handled
// long after the rest of the arrow has come. Two digits fill a field and move on, around and
// around: 254 fives leave 55 in every field, the last digit (a six) goes into field 8 (65),
// and Up moves from there to field 6.
TEST_F(Keys, AnArrowBehindALongBurstOfDigitsIsStillAnArrow) {
  Start();
  session_.HoldOutput(true);
  session_.Send(std::string(254, '5') + "6\x1b[A");
  std::this_thread::sleep_for(200ms);
  session_.HoldOutput(false);
  ASSERT_TRUE(session_.WaitFor([&] {
    return session_.Cell(kFields[7].x, kFields[7].y).glyph == U'6' && session_.CursorVisible() &&
           session_.CursorX() == kFields[5].x && session_.CursorY() == kFields[5].y;
  })) << session_.ScreenText();
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  EXPECT_EQ(session_.RowText(3), "") << "nothing of the arrow reached the shell";
  EXPECT_EQ(session_.LeftInput(), "") << "nothing left for the shell";
  Bytes expected = target_.With(53, 0x65);
  for (const std::size_t offset : {0, 1, 6, 7, 50, 51, 52, 54, 55})
    expected[target_.BlockOffset() + offset] = 0x55;
  EXPECT_EQ(ReadFile(target_.Path()), expected);
  ExpectTerminalGivenBack(session_);
}

// Ins switches between insert and overtype, and the cursor shows which one is on.
TEST_F(Keys, InsertAndOvertypeShowDifferentCursors) {
  Start();
  const int insert_shape = session_.CursorShape();
  session_.Send("\x1b[2~");
  ASSERT_TRUE(session_.WaitFor([&] { return session_.CursorShape() != insert_shape; }));
  // Overtype: 7 replaces the first digit of 80 (insert would give 78).
  session_.Send("7");
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  EXPECT_EQ(session_.Cell(kFields[0].x, kFields[0].y).glyph, U'7');
  EXPECT_EQ(session_.Cell(kFields[0].x + 1, kFields[0].y).glyph, U'0');
  session_.Send("\x1b[2~");
  EXPECT_TRUE(session_.WaitFor([&] { return session_.CursorShape() == insert_shape; }));
  LeaveWithEsc();
}

}  // namespace
}  // namespace e2e
