#include "screens/colors_screen.h"

#include <gtest/gtest.h>

#include <string>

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
  explicit EditorFixture(bool colour = true, std::string name = "C:\\MY.DIR\\PROG.EXE",
                         int columns = 80, int rows = 25)
      : display(columns, rows, colour), screen(display, keys), target_name(std::move(name)) {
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
