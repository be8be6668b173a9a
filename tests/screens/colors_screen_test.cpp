#include "screens/colors_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/colors_layout.h"
#include "support/golden_screen.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace {

using term::Key;
using term::KeyName;

constexpr Key kEsc = Key::Character(0x1B);
constexpr Key kCtrlEnter = Key::Character(0x0A);

// A target block whose edited bytes differ from the program's own colours, so that a field
// shows the target's value and paints in the program's colours.
colors::ColorsBlock TargetBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x40 + i);
  block[0] = 0x1E;
  return block;
}

struct EditorFixture {
  explicit EditorFixture(bool color = true, std::string name = "C:\\MY.DIR\\PROG.EXE",
                         int columns = 80, int rows = 25)
      : display(columns, rows, color), screen(display, keys), target_name(std::move(name)) {
    // Something to cover, so that the erase is seen to give it back.
    for (int y = 1; y <= rows; ++y)
      for (int x = 1; x <= columns; ++x)
        screen.Grid().At(x, y) = term::Cell{static_cast<std::uint8_t>('0' + (x % 10)), 0x07};
    original = screen.Grid();
  }
  bool Run() {
    if (editor.BuildColorsScreen(screen, target_name, buffer) != 0) return false;
    if (!editor.ShowAttributeChart(screen)) return false;
    return editor.RunColorsScreen();
  }
  std::string Text(int x, int y, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(FirstFrame().At(x + i, y).ch);
    return s;
  }
  const term::CellGrid& FirstFrame() const { return display.Frames().front().grid; }

  testsupport::VirtualDisplay display;
  testsupport::ScriptedKeys keys;
  textui::Screen screen;
  std::string target_name;
  colors::ColorsBlock buffer = TargetBlock();
  screens::ColorsEditor editor;
  term::CellGrid original;
};

TEST(ColorsScreen, BuildingDrawsNothing) {
  EditorFixture f;
  EXPECT_EQ(f.editor.BuildColorsScreen(f.screen, f.target_name, f.buffer), 0);
  EXPECT_EQ(f.screen.Grid(), f.original);
  EXPECT_TRUE(f.display.Frames().empty());
  EXPECT_EQ(f.editor.ColorsScreen().FieldCount(), 10u);
}

// Columns 2-36 of rows 3-13: the screen, its shadow, the chart's top line below it and a
// margin of the cells around them.
std::string Golden(const term::CellGrid& grid, const testsupport::AttrLegend& legend) {
  return testsupport::GoldenRows(grid, 2, 3, 36, 13, legend);
}

// The sizes the screens are drawn the same on: with the preview beside them, without it just
// below 80 columns, and on the smallest screen they fit.
struct Size {
  int columns, rows;
};
constexpr Size kSizes[] = {{80, 25}, {79, 25}, {51, 22}};

// The single-line frame in pair 2 (f), the headers and labels in their own attributes, the
// prompts and fields in theirs, the current ones apart, the interior in pair 0 with its empty
// fourth row, the shadow (s) on the cells around and on the chart's frame line, and the
// fields showing the target's bytes. The cursor waits on field 1's first digit, insert shape.
TEST(ColorsScreen, FirstFrameShowsFrameHeadersLabelsAndFields) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
    EditorFixture f(true, "C:\\MY.DIR\\PROG.EXE", size.columns, size.rows);
    f.keys.Add(kEsc);
    EXPECT_FALSE(f.Run());
    ASSERT_FALSE(f.display.Frames().empty());
    // 07 the cells under, 13 frame, 1E interior, top header, current prompt and other fields,
    // 1B bottom header, labels and other prompts, 31 the current field, 08 shadow.
    const testsupport::AttrLegend legend{{0x07, '.'}, {0x13, 'f'}, {0x1E, 'y'},
                                         {0x1B, 'c'}, {0x31, 'C'}, {0x08, 's'}};
    EXPECT_EQ(Golden(f.FirstFrame(), legend),
              "23456789012345678901234567890123456\n"
              "...................................\n"
              "23┌───── Set PROG Colors ─────┐3456\n"
              "..ffffffyyyyyyyyyyyyyyyyyffffff....\n"
              "23│                 Color Mono│3456\n"
              "..fyyyyyyyyyyyyyyyyccccccyccccfss..\n"
              "23│ Main Screen Text  1E   41 │3456\n"
              "..fyyyyyyyyyyyyyyyyyyyCCyyyyyyfss..\n"
              "23│ Status Line       46   47 │3456\n"
              "..fycccccccccccyyyyyyyyyyyyyyyfss..\n"
              "23│                           │3456\n"
              "..fyyyyyyyyyyyyyyyyyyyyyyyyyyyfss..\n"
              "23│ Window Text       72   73 │3456\n"
              "..fycccccccccccyyyyyyyyyyyyyyyfss..\n"
              "23│ Window Highlight  74   75 │3456\n"
              "..fyccccccccccccccccyyyyyyyyyyfss..\n"
              "23│ Window Border     76   77 │3456\n"
              "..fycccccccccccccyyyyyyyyyyyyyfss..\n"
              "23└<^Enter>Accepts, <ESC>Exits┘3456\n"
              "..fcccccccccccccccccccccccccccfss..\n"
              "═══════════════════════════════════\n"
              "ffffsssssssssssssssssssssssssssssff\n");
    EXPECT_EQ(f.display.Frames().front().cursor,
              (term::CursorState{24, 6, term::CursorShape::Insert}));
  }
}

TEST(ColorsScreen, MonoTakesTheMonoBytes) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
    EditorFixture f(/*colour=*/false, "C:\\MY.DIR\\PROG.EXE", size.columns, size.rows);
    f.keys.Add(kEsc);
    f.Run();
    // 07 the cells under, frame, prompts and other fields, 0F interior, labels, shadow and the
    // current field, 70 headers.
    const testsupport::AttrLegend legend{{0x07, '.'}, {0x0F, 'B'}, {0x70, 'R'}};
    EXPECT_EQ(Golden(f.FirstFrame(), legend),
              "23456789012345678901234567890123456\n"
              "...................................\n"
              "23┌───── Set PROG Colors ─────┐3456\n"
              "........RRRRRRRRRRRRRRRRR..........\n"
              "23│                 Color Mono│3456\n"
              "...BBBBBBBBBBBBBBBBBBBBBBBBBBB.BB..\n"
              "23│ Main Screen Text  1E   41 │3456\n"
              "...B................BBBBBBB..B.BB..\n"
              "23│ Status Line       46   47 │3456\n"
              "...B...........BBBBBBB..BBB..B.BB..\n"
              "23│                           │3456\n"
              "...BBBBBBBBBBBBBBBBBBBBBBBBBBB.BB..\n"
              "23│ Window Text       72   73 │3456\n"
              "...B...........BBBBBBB..BBB..B.BB..\n"
              "23│ Window Highlight  74   75 │3456\n"
              "...B................BB..BBB..B.BB..\n"
              "23│ Window Border     76   77 │3456\n"
              "...B.............BBBBB..BBB..B.BB..\n"
              "23└<^Enter>Accepts, <ESC>Exits┘3456\n"
              "...RRRRRRRRRRRRRRRRRRRRRRRRRRR.BB..\n"
              "═══════════════════════════════════\n"
              "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBB..\n");
    EXPECT_EQ(f.FirstFrame().At(3, 14).attr, 0x00);  // chart cells stay raw
  }
}

TEST(ColorsScreen, EraseGivesTheChartItsFrameThenTheScreenItsCells) {
  EditorFixture f;
  f.keys.Add(kEsc);
  ASSERT_FALSE(f.Run());
  EXPECT_EQ(f.screen.Grid(), f.original);
  EXPECT_EQ(f.display.Releases(), 1);
}

TEST(ColorsScreen, ChartFrameGetsItsColorsBackWhenTheScreenIsErased) {
  EditorFixture f;
  f.keys.Add(kEsc);
  ASSERT_EQ(f.editor.BuildColorsScreen(f.screen, f.target_name, f.buffer), 0);
  ASSERT_TRUE(f.editor.ShowAttributeChart(f.screen));
  const term::CellGrid chart_only = f.screen.Grid();
  f.editor.ColorsScreen().ProcessScreen();
  EXPECT_EQ(f.editor.ColorsScreen().LastCommand(), textui::Command::CmdQuit);
  f.editor.ColorsScreen().EraseWindow();
  EXPECT_EQ(f.screen.Grid(), chart_only);
  EXPECT_EQ(f.screen.Current(), &f.editor.AttributeChart());
  EXPECT_EQ(f.display.Releases(), 0);
  f.editor.ColorsScreen().DisposeWindow();
  f.editor.AttributeChart().DisposeWindow();
  EXPECT_EQ(f.screen.Grid(), f.original);
}

TEST(ColorsScreen, TypedValuesReachTheBufferOnlyWhenAccepted) {
  {
    EditorFixture f;
    f.keys.AddChars("70");      // field 1 := 70, on to field 2
    f.keys.AddChars("\t\t3a");  // field 4 := 3A
    f.keys.Add(kCtrlEnter);
    EXPECT_TRUE(f.Run());
    colors::ColorsBlock expected = TargetBlock();
    expected[0] = 0x70;
    expected[7] = 0x3A;
    EXPECT_EQ(f.buffer, expected);
  }
  {
    EditorFixture f;
    f.keys.Add(kCtrlEnter);
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.buffer, TargetBlock());
  }
}

TEST(ColorsScreen, BlankFieldBeepsAndKeepsTheCursor) {
  EditorFixture f;
  f.keys.Add(Key::Character(0x19));  // ^Y
  f.keys.Add(Key::Character(0x0D));  // Enter: refused
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.display.Bells(), 1);
  const auto& frames = f.display.Frames();
  ASSERT_GE(frames.size(), 3u);
  const testsupport::VirtualDisplay::Frame& after_enter = frames[2];
  EXPECT_EQ(after_enter.grid.At(24, 6).ch, '_');
  EXPECT_EQ(after_enter.grid.At(25, 6).ch, '_');
  EXPECT_EQ(after_enter.cursor.x, 24);
  EXPECT_EQ(after_enter.cursor.y, 6);
  EXPECT_EQ(f.buffer, TargetBlock());
}

TEST(ColorsScreen, EscAfterLeavingAChangedFieldKeepsItsByteButIsNotAccepted) {
  EditorFixture f;
  f.keys.Add(Key::Named(KeyName::Down));
  f.keys.AddChars("5");  // field 3 shows 46: insert makes it 54
  f.keys.Add(Key::Character(0x09));
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.buffer[6], 0x54);
}

TEST(ColorsScreen, TooSmallForTheFrame) {
  testsupport::VirtualDisplay display(31, 25);
  testsupport::ScriptedKeys keys;
  textui::Screen screen(display, keys);
  colors::ColorsBlock buffer{};
  screens::ColorsEditor editor;
  EXPECT_EQ(editor.BuildColorsScreen(screen, "X.EXE", buffer), 8100);
}

TEST(ColorsScreen, HeaderNameIsTheBareNameInCodePage437) {
  EditorFixture f(true, "SUB.D/M\xC3\x9CLLER.EXE");
  f.keys.Add(kEsc);
  f.Run();
  // " Set MÜLLER Colors " is 19 long: interior column 5, screen column 9; Ü is 0x9A.
  EXPECT_EQ(f.Text(9, 4, 19), " Set M\x9ALLER Colors ");
}

// ---- The mouse: a click on the chart picks a value, a click on a field makes it current ----

constexpr Key kCtrlR = Key::Character(0x12);
constexpr Key kCtrlY = Key::Character(0x19);
constexpr Key kEnter = Key::Character(0x0D);

using testsupport::ChartDigit;
using testsupport::FieldPos;
using testsupport::kFields;

std::string FieldText(const term::CellGrid& grid, std::size_t field) {
  const FieldPos at = kFields[field];
  return {static_cast<char>(grid.At(at.x, at.y).ch), static_cast<char>(grid.At(at.x + 1, at.y).ch)};
}

// The attribute shows in the current field as two typed digits would, the preview with it,
// the field stays current with the cursor on its first digit, and its byte changes when the
// field is left. Every cell of a chart's entry picks it: the blank before the digits, the
// digits, and the blank that closes a row.
TEST(ColorsScreen, AClickOnAChartCellPutsItsAttributeIntoTheCurrentField) {
  EditorFixture f;
  std::vector<std::uint8_t> byte0, shown0;
  const auto note = [&] {
    byte0.push_back(f.buffer[0]);
    shown0.push_back(f.editor.Preview().Shown()[0]);
  };
  f.keys.AddPress(ChartDigit(0x4E).x, ChartDigit(0x4E).y);
  f.keys.AddPress(ChartDigit(0x2F).x - 1, ChartDigit(0x2F).y, 0, 0, note);  // its blank
  f.keys.AddPress(50, 21, 0, 0, note);                                      // 7F's closing blank
  f.keys.Add(kEnter, note);
  f.keys.AddPress(ChartDigit(0x07).x + 1, ChartDigit(0x07).y, 0, 0, note);  // field 2
  f.keys.Add(kCtrlEnter);
  EXPECT_TRUE(f.Run());
  const auto& frames = f.display.Frames();
  ASSERT_EQ(frames.size(), 6u);
  const char* field1[] = {"1E", "4E", "2F", "7F", "7F", "7F"};
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(FieldText(frames[n].grid, 0), field1[n]) << n;
    EXPECT_EQ(frames[n].cursor, (term::CursorState{24, 6, term::CursorShape::Insert})) << n;
    EXPECT_EQ(frames[n].grid.At(24, 6).attr, 0x31) << "current" << n;
  }
  EXPECT_EQ(byte0, (std::vector<std::uint8_t>{0x1E, 0x1E, 0x1E, 0x7F}));
  EXPECT_EQ(shown0, (std::vector<std::uint8_t>{0x4E, 0x2F, 0x7F, 0x7F}));
  EXPECT_EQ(FieldText(frames[5].grid, 1), "07");
  EXPECT_EQ(frames[5].cursor.x, 29);
  EXPECT_EQ(f.buffer[0], 0x7F);
  EXPECT_EQ(f.buffer[1], 0x07);
  EXPECT_EQ(f.display.Bells(), 0);
}

// ^R gives the field back the text it had when entered, and Esc ends without the picked
// value, the preview with it, as for typed digits.
TEST(ColorsScreen, ControlRAndEscTakeAPickBack) {
  EditorFixture f;
  std::vector<std::uint8_t> shown0;
  f.keys.AddPress(ChartDigit(0x4E).x, ChartDigit(0x4E).y);
  f.keys.Add(kCtrlR, [&] { shown0.push_back(f.editor.Preview().Shown()[0]); });
  f.keys.AddPress(ChartDigit(0x3A).x, ChartDigit(0x3A).y, 0, 0,
                  [&] { shown0.push_back(f.editor.Preview().Shown()[0]); });
  f.keys.Add(kEsc, [&] { shown0.push_back(f.editor.Preview().Shown()[0]); });
  const colors::ColorsBlock before = f.buffer;
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(shown0, (std::vector<std::uint8_t>{0x4E, 0x1E, 0x3A}));
  EXPECT_EQ(FieldText(f.display.Frames()[2].grid, 0), "1E");
  EXPECT_EQ(f.buffer, before);
  EXPECT_EQ(f.editor.Preview().Shown()[0], 0x1E);
}

// A click on a field's digit makes the field current with the cursor on that digit, one on a
// prompt with the cursor on the first; the field left keeps what was typed in it. A click in
// the current field only moves the cursor: ^R still gives back the text it was entered with.
TEST(ColorsScreen, AClickOnAFieldMakesItCurrent) {
  EditorFixture f;
  std::vector<std::size_t> current;
  const auto note = [&] { current.push_back(f.editor.ColorsScreen().CurrentField()); };
  f.keys.Add(Key::Character('5'));                              // field 1: 51
  f.keys.AddPress(kFields[6].x + 1, kFields[6].y);              // field 7's second digit
  f.keys.AddPress(10, 11, 0, 0, note);                          // "Window Border": field 9
  f.keys.Add(Key::Character('7'), note);                        // insert: 76 becomes 77
  f.keys.AddPress(kFields[8].x + 1, kFields[8].y, 0, 0, note);  // field 9 again, digit 2
  f.keys.Add(kCtrlR, note);                                     // 76, as entered
  f.keys.AddPress(kFields[9].x, kFields[9].y, 0, 0, note);      // field 10
  f.keys.Add(kCtrlEnter, note);
  EXPECT_TRUE(f.Run());
  const auto& frames = f.display.Frames();
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_EQ(frames[2].cursor, (term::CursorState{25, 10, term::CursorShape::Insert}));
  EXPECT_EQ(frames[3].cursor, (term::CursorState{24, 11, term::CursorShape::Insert}));
  EXPECT_EQ(FieldText(frames[4].grid, 8), "77");
  EXPECT_EQ(frames[5].cursor, (term::CursorState{25, 11, term::CursorShape::Insert}));
  EXPECT_EQ(FieldText(frames[6].grid, 8), "76");
  EXPECT_EQ(current, (std::vector<std::size_t>{6, 8, 8, 8, 8, 9}));
  EXPECT_EQ(f.buffer[0], 0x51);
  EXPECT_EQ(f.buffer[54], 0x76) << "left as entered";
}

// A field that cannot be left keeps the cursor when another is clicked: the bell, as for a
// key; a value picked from the chart fills it.
TEST(ColorsScreen, ABlankFieldKeepsTheCursorWhenAnotherIsClicked) {
  EditorFixture f;
  f.keys.Add(kCtrlY);
  f.keys.AddPress(kFields[4].x, kFields[4].y);
  f.keys.AddPress(ChartDigit(0x5B).x, ChartDigit(0x5B).y);
  f.keys.AddPress(kFields[4].x, kFields[4].y);
  f.keys.Add(kCtrlEnter);
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.display.Bells(), 1);
  const auto& frames = f.display.Frames();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[2].cursor.y, 6) << "still in field 1";
  EXPECT_EQ(frames[4].cursor.y, 9) << "field 5";
  EXPECT_EQ(f.buffer[0], 0x5B);
}

// Presses that pick nothing change nothing and are never typed: other buttons, the wheel,
// a click with Shift (the terminal's own selection), Ctrl or Alt held, and clicks on frames,
// shadows, headers, blanks and the preview. Digits typed around them type as ever.
TEST(ColorsScreen, PressesThatPickNothingChangeNothing) {
  for (const bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "mono");
    EditorFixture f(color);
    const FieldPos chart = ChartDigit(0x4E);
    // On a chart cell: the other buttons, the wheel, and the left one with a key held.
    const std::pair<int, unsigned> buttons[] = {{1, 0u},
                                                {2, 0u},
                                                {64, 0u},
                                                {65, 0u},
                                                {0, term::MousePress::kMouseShift},
                                                {0, term::MousePress::kMouseCtrl},
                                                {0, term::MousePress::kMouseAlt}};
    // A plain left click on the chart's frame and shadow, the screen's frame, shadow, blanks
    // and " Color" label, the preview, and beyond every window.
    const FieldPos places[] = {{1, 15}, {51, 15}, {20, 13}, {20, 22}, {52, 16}, {30, 23},  {4, 6},
                               {32, 9}, {15, 4},  {15, 12}, {33, 8},  {10, 13}, {10, 8},   {22, 6},
                               {26, 6}, {22, 5},  {60, 3},  {70, 24}, {0, 0},   {500, 300}};
    f.keys.Add(Key::Character('4'));  // 41, the cursor on the second digit
    for (const auto& [button, modifiers] : buttons)
      f.keys.AddPress(chart.x, chart.y, button, modifiers);
    for (const FieldPos& at : places) f.keys.AddPress(at.x, at.y);
    f.keys.Add(Key::Character('0'));  // 40, and on to field 2
    f.keys.Add(kEsc);
    EXPECT_FALSE(f.Run());
    const auto& frames = f.display.Frames();
    const std::size_t presses = std::size(buttons) + std::size(places);
    ASSERT_EQ(frames.size(), presses + 3);
    for (std::size_t n = 2; n <= presses + 1; ++n) {
      EXPECT_EQ(frames[n].grid, frames[1].grid) << n;
      EXPECT_EQ(frames[n].cursor, frames[1].cursor) << n;
    }
    EXPECT_EQ(FieldText(frames.back().grid, 0), "40");
    EXPECT_EQ(f.buffer[0], 0x40);
    EXPECT_EQ(f.display.Bells(), 0);
  }
}

// A pick ends a ^K sequence half typed: the D after it is typed, not ^K D's accept.
TEST(ColorsScreen, APickCompletesNoKeySequence) {
  EditorFixture f;
  f.keys.Add(Key::Character(0x0B));  // ^K
  f.keys.AddPress(ChartDigit(0x1F).x, ChartDigit(0x1F).y);
  f.keys.Add(Key::Character('D'));
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_EQ(f.display.Frames().size(), 4u);
  EXPECT_EQ(FieldText(f.display.Frames()[2].grid, 0), "1F");
  EXPECT_EQ(FieldText(f.display.Frames()[3].grid, 0), "D1");
}

}  // namespace
