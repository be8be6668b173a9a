#include "screens/colors_screen.h"

#include <gtest/gtest.h>

#include <string>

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
  explicit EditorFixture(bool colour = true, std::string name = "C:\\MY.DIR\\PROG.EXE")
      : display(80, 25, colour), screen(display, keys), target_name(std::move(name)) {
    // Something to cover, so that the erase is seen to give it back.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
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

TEST(ColorsScreen, FirstFrameShowsFrameHeadersLabelsAndFields) {
  EditorFixture f;
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_FALSE(f.display.Frames().empty());
  const term::CellGrid& g = f.FirstFrame();

  // Single-line frame 4..32 x 4..12 in pair 2.
  EXPECT_EQ(g.At(4, 4), (term::Cell{0xDA, 0x13}));
  EXPECT_EQ(g.At(4, 12), (term::Cell{0xC0, 0x13}));
  EXPECT_EQ(g.At(32, 4), (term::Cell{0xBF, 0x13}));
  EXPECT_EQ(g.At(32, 12), (term::Cell{0xD9, 0x13}));
  EXPECT_EQ(g.At(4, 8), (term::Cell{0xB3, 0x13}));
  EXPECT_EQ(g.At(32, 8), (term::Cell{0xB3, 0x13}));
  EXPECT_EQ(g.At(5, 4), (term::Cell{0xC4, 0x13}));

  // " Set PROG Colors " is 17 long: it starts at interior column 6, screen column 10.
  EXPECT_EQ(f.Text(10, 4, 17), " Set PROG Colors ");
  EXPECT_EQ(g.At(10, 4).attr, 0x1E);
  EXPECT_EQ(g.At(9, 4), (term::Cell{0xC4, 0x13}));
  EXPECT_EQ(g.At(27, 4), (term::Cell{0xC4, 0x13}));
  // The bottom header fills the bottom line from column 5 to 31.
  EXPECT_EQ(f.Text(5, 12, 27), "<^Enter>Accepts, <ESC>Exits");
  EXPECT_EQ(g.At(5, 12).attr, 0x1B);
  EXPECT_EQ(g.At(31, 12).attr, 0x1B);

  EXPECT_EQ(f.Text(21, 5, 6), " Color");
  EXPECT_EQ(f.Text(28, 5, 4), "Mono");
  EXPECT_EQ(g.At(21, 5).attr, 0x1B);

  // Prompts: the current one in pair 7, the others in pair 6.
  EXPECT_EQ(f.Text(6, 6, 16), "Main Screen Text");
  EXPECT_EQ(g.At(6, 6).attr, 0x1E);
  EXPECT_EQ(f.Text(6, 7, 11), "Status Line");
  EXPECT_EQ(g.At(6, 7).attr, 0x1B);
  EXPECT_EQ(f.Text(6, 9, 11), "Window Text");
  EXPECT_EQ(f.Text(6, 10, 16), "Window Highlight");
  EXPECT_EQ(f.Text(6, 11, 13), "Window Border");
  EXPECT_EQ(g.At(6, 11).attr, 0x1B);
  // Interior row 4 (screen row 8) holds nothing but interior blanks in pair 0.
  for (int x = 5; x <= 31; ++x) EXPECT_EQ(g.At(x, 8), (term::Cell{' ', 0x1E})) << x;

  // The fields show the target's bytes: the current one in pair 10, the others in pair 9.
  EXPECT_EQ(f.Text(24, 6, 2), "1E");
  EXPECT_EQ(g.At(24, 6).attr, 0x31);
  EXPECT_EQ(f.Text(29, 6, 2), "41");
  EXPECT_EQ(g.At(29, 6).attr, 0x1E);
  EXPECT_EQ(f.Text(24, 7, 2), "46");
  EXPECT_EQ(f.Text(29, 7, 2), "47");
  EXPECT_EQ(f.Text(24, 9, 2), "72");
  EXPECT_EQ(f.Text(29, 11, 2), "77");

  // Shadow: columns 33-34 of rows 5-12 and row 13 from column 6 to 34, on the chart's frame.
  for (int y = 5; y <= 12; ++y) {
    EXPECT_EQ(g.At(33, y).attr, 0x08);
    EXPECT_EQ(g.At(34, y).attr, 0x08);
  }
  EXPECT_EQ(g.At(5, 13), (term::Cell{0xCD, 0x13}));
  for (int x = 6; x <= 34; ++x) EXPECT_EQ(g.At(x, 13), (term::Cell{0xCD, 0x08})) << x;
  EXPECT_EQ(g.At(35, 13), (term::Cell{0xCD, 0x13}));

  // The cursor waits on field 1's first digit, insert shape.
  const term::CursorState& cursor = f.display.Frames().front().cursor;
  EXPECT_EQ(cursor.x, 24);
  EXPECT_EQ(cursor.y, 6);
  EXPECT_EQ(cursor.shape, term::CursorShape::Insert);
}

TEST(ColorsScreen, MonoTakesTheMonoBytes) {
  EditorFixture f(/*colour=*/false);
  f.keys.Add(kEsc);
  f.Run();
  const term::CellGrid& g = f.FirstFrame();
  EXPECT_EQ(g.At(4, 4).attr, 0x07);   // frame
  EXPECT_EQ(g.At(5, 8).attr, 0x0F);   // interior
  EXPECT_EQ(g.At(33, 6).attr, 0x0F);  // shadow
  EXPECT_EQ(g.At(10, 4).attr, 0x70);  // top header
  EXPECT_EQ(g.At(5, 12).attr, 0x70);  // bottom header
  EXPECT_EQ(g.At(21, 5).attr, 0x0F);  // labels
  EXPECT_EQ(g.At(6, 6).attr, 0x07);   // current prompt
  EXPECT_EQ(g.At(6, 7).attr, 0x07);   // other prompt
  EXPECT_EQ(g.At(24, 6).attr, 0x0F);  // current field
  EXPECT_EQ(g.At(29, 6).attr, 0x07);  // other field
  EXPECT_EQ(g.At(3, 14).attr, 0x00);  // chart cells stay raw
}

TEST(ColorsScreen, EraseGivesTheChartItsFrameThenTheScreenItsCells) {
  EditorFixture f;
  f.keys.Add(kEsc);
  ASSERT_FALSE(f.Run());
  EXPECT_EQ(f.screen.Grid(), f.original);
  EXPECT_EQ(f.display.Releases(), 1);
}

TEST(ColorsScreen, ChartFrameGetsItsColoursBackWhenTheScreenIsErased) {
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

}  // namespace
