// The mouse as a user uses it, through a real terminal emulator: a click on the chart puts
// its attribute into the current field, a click on a field makes it current, and every other
// report is never typed; reporting is on only while the screen is up.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

// An SGR report of a press (M) or a release (m) of a button at a cell.
std::string Sgr(int button, int x, int y, char final_byte = 'M') {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x) + ";" + std::to_string(y) +
         final_byte;
}
// A left click: press and release, as a terminal reports it.
std::string Click(int x, int y) {
  return Sgr(0, x, y) + Sgr(0, x, y, 'm');
}
// The cell of the chart that shows an attribute's first digit.
class Mouse : public EndToEnd {
 protected:
  std::string FieldText(int field) const {
    return TextAt(session_, kFields[field].x, kFields[field].y, 2);
  }
  // Waits for a whole frame (the cursor shows again at its end) with the field's text.
  bool WaitForField(int field, const std::string& text) {
    return session_.WaitFor([&] { return FieldText(field) == text && session_.CursorVisible(); });
  }
};

// The target's block counts up from 80: field 1 shows 80. A click on 4E puts it there, the
// preview and its contrast with it, the field still current; Enter leaves it, Ctrl+J accepts.
TEST_F(Mouse, AClickOnTheChartPicksItsAttributeAndAcceptWritesIt) {
  Start();
  EXPECT_EQ(session_.MouseMode(), VTERM_PROP_MOUSE_CLICK) << "button presses reported";
  EXPECT_NE(session_.Output().find("\x1b[?1000h\x1b[?1006h"), std::string::npos);
  const FieldPos cell = ChartDigit(0x4E);
  session_.Send(Click(cell.x, cell.y));
  ASSERT_TRUE(WaitForField(0, "4E")) << session_.ScreenText();
  EXPECT_TRUE(WaitForCursor(session_, kFields[0]));
  EXPECT_TRUE(HasAttribute(session_.Cell(kFields[0].x, kFields[0].y), 0x31)) << "still current";
  EXPECT_TRUE(HasAttribute(session_.Cell(57, 2), 0x4E)) << "the preview follows";
  EXPECT_EQ(TextAt(session_, 57 + 16, 2, 6), " 6.9:1") << "and its contrast";
  session_.Send("\r\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x4E));
  ExpectTerminalGivenBack(session_);
}

// A click on field 7's second digit makes it current with the cursor there; a pick, then ^R,
// gives back B4; another pick, then Esc: the file as it was.
TEST_F(Mouse, AClickOnAFieldMakesItCurrentAndCtrlRAndEscTakeAPickBack) {
  Start();
  session_.Send(Click(kFields[6].x + 1, kFields[6].y));
  ASSERT_TRUE(WaitForCursor(session_, kFields[6], 1)) << session_.ScreenText();
  const FieldPos white_on_blue = ChartDigit(0x1F);
  session_.Send(Click(white_on_blue.x, white_on_blue.y));
  ASSERT_TRUE(WaitForField(6, "1F")) << session_.ScreenText();
  EXPECT_TRUE(WaitForCursor(session_, kFields[6]));
  session_.Send("\x12");  // ^R
  ASSERT_TRUE(WaitForField(6, "B4")) << session_.ScreenText();
  const FieldPos label = {6, kFields[8].y};  // "Window Border": field 9
  session_.Send(Click(label.x, label.y));
  ASSERT_TRUE(WaitForCursor(session_, kFields[8])) << session_.ScreenText();
  session_.Send(Click(white_on_blue.x, white_on_blue.y));
  ASSERT_TRUE(WaitForField(8, "1F")) << session_.ScreenText();
  LeaveWithEsc();
}

// Nothing but a plain left press picks, and no report is ever typed: other buttons, the
// wheel, Shift held, motion, a lone release, the older X10 form (whose bytes here are the
// digits 4 and 1) and rxvt's; a report split across writes is put together. The keys still
// type after them.
TEST_F(Mouse, ReportsThatPickNothingAreNeverTyped) {
  Start();
  const FieldPos chart = ChartDigit(0x4E);
  for (const std::string& report :
       {Sgr(2, chart.x, chart.y), Sgr(1, chart.x, chart.y), Sgr(64, chart.x, chart.y),
        Sgr(65, chart.x, chart.y), Sgr(4, chart.x, chart.y), Sgr(32, chart.x, chart.y),
        Sgr(35, chart.x, chart.y), Sgr(0, chart.x, chart.y, 'm'), std::string("\x1b[M 41"),
        std::string("\x1b[32;45;18M"), Sgr(0, 60, 3), Sgr(0, 4, 6), Sgr(0, 20, 13)}) {
    session_.Send(report);
  }
  session_.Send("7");  // insert: 80 becomes 78, still in field 1
  ASSERT_TRUE(WaitForField(0, "78")) << session_.ScreenText();
  EXPECT_TRUE(WaitForCursor(session_, kFields[0], 1));
  const std::string split = Sgr(0, chart.x, chart.y);
  session_.Send(split.substr(0, 5));
  session_.Pump(50ms);
  session_.Send(split.substr(5));
  ASSERT_TRUE(WaitForField(0, "4E")) << session_.ScreenText();
  for (int field = 1; field < 10; ++field) {
    EXPECT_EQ(FieldText(field).size(), 2u);
    EXPECT_NE(FieldText(field), "41") << field;
  }
  LeaveWithEsc();
}

// In mono the chart picks the same: 70, reverse on a monochrome display.
TEST_F(Mouse, PicksOnAMonochromeTerminalToo) {
  launch_.terminal.env.push_back("NO_COLOR=1");
  Start();
  const FieldPos reverse = ChartDigit(0x70);
  session_.Send(Click(kFields[1].x, kFields[1].y) + Click(reverse.x, reverse.y));
  ASSERT_TRUE(WaitForField(1, "70")) << session_.ScreenText();
  EXPECT_TRUE(session_.Cell(57, 2).reverse) << "the mono preview follows";
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(1, 0x70));
  ExpectTerminalGivenBack(session_);
}

}  // namespace
}  // namespace e2e
