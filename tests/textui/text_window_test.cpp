#include "textui/text_window.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>

#include "support/scripted_keys.h"
#include "support/tagged_colors.h"
#include "support/virtual_display.h"
#include "textui/screen.h"

namespace {

using term::Cell;
using term::CellGrid;
using term::CursorShape;
using term::CursorState;
using testsupport::ScriptedKeys;
using testsupport::VirtualDisplay;
using textui::FrameChars;
using textui::Rect;
using textui::Screen;
using textui::TextWindow;

std::array<std::uint8_t, 62> MakeColors() {
  return testsupport::TaggedColors();
}
const std::array<std::uint8_t, 62> kColors = MakeColors();
// The attribute byte expected for a palette pair on a colour screen. Mono below is its
// counterpart, and tests that run on both kinds of screen choose between the two.
constexpr std::uint8_t Color(int pair) {
  return testsupport::TaggedColor(pair);
}
constexpr std::uint8_t Mono(int pair) {
  return testsupport::TaggedMono(pair);
}

// Windows opened with these options get their written contents back when they are drawn again
// after an erase; those opened with kColorsOptions come back blank. Both kinds are framed, so each
// needs one free cell on every side of its interior.
constexpr std::uint32_t kChartOptions = textui::kDefaultWindowOptions | textui::kWinFramed;
constexpr std::uint32_t kColorsOptions = 0x0B;
// The order is top left, bottom left, top right, bottom right, then the two horizontal lines, then
// the left and the right line. It runs down the left side before the right, so swapping entries as
// if they went clockwise would misplace the corners.
constexpr FrameChars kSingleLine{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3};

// A screen whose every cell differs from its neighbours, so a misplaced save or restore
// shows up as a changed cell.
void FillPattern(CellGrid& grid) {
  // Characters run from '!' (33) to 'z' (122) and attributes from 0 to 0x7F, so the pattern holds
  // no blank and no attribute with the high bit set. Cell (1, 1), for example, gets '!' + 8 = ')'
  // and attribute 4.
  for (int y = 1; y <= grid.Rows(); ++y)
    for (int x = 1; x <= grid.Columns(); ++x)
      grid.At(x, y) = Cell{static_cast<std::uint8_t>('!' + (x * 7 + y) % 90),
                           static_cast<std::uint8_t>((x + 3 * y) & 0x7F)};
}

// The base of most tests: a patterned screen over a display of a chosen size and colour ability.
// Windows are locals of the test bodies, so they are destroyed before the screen they were opened
// on.
struct ScreenFixture : ::testing::Test {
  explicit ScreenFixture(int columns = 80, int rows = 25, bool color = true)
      : display(columns, rows, color), screen(display, keys) {
    FillPattern(screen.Grid());
  }
  // The coordinates are the interior, 49 columns by 8 rows. The frame lies one cell outside it, at
  // columns 1 to 51 and rows 13 to 22, which is where the expected positions in the tests come
  // from.
  dos::InitResult OpenChart(TextWindow& w) {
    return w.OpenWindow(screen, 2, 14, 50, 21, term::Palette(kColors), kChartOptions);
  }
  // Interior columns 5 to 31 and rows 5 to 11, so the frame takes columns 4 to 32 and rows 4 to
  // 12. That is directly above the chart's frame, and a shadow on this window falls on the chart's
  // top line. The frame characters are set while the window is still undrawn.
  bool OpenColorsScreen(TextWindow& w) {
    if (!w.OpenWindow(screen, 5, 5, 31, 11, term::Palette(kColors), kColorsOptions)) return false;
    w.SetFrameChars(kSingleLine);
    return true;
  }
  const Cell& At(int x, int y) const { return screen.Grid().At(x, y); }

  // The screen is built from the display and the keys, and members are constructed in the order
  // they are declared, so these two must stay ahead of it.
  VirtualDisplay display;
  ScriptedKeys keys;
  Screen screen;
};

// The same 80 by 25 patterned screen on a display without colour, where pairs and headers resolve
// to their mono attributes.
struct MonoFixture : ScreenFixture {
  MonoFixture() : ScreenFixture(80, 25, false) {}
};

// ---- Frame, interior and shadow ----

TEST_F(ScreenFixture, FrameCharactersAtCornersAndLinesInPairTwo) {
  TextWindow chart;
  ASSERT_TRUE(OpenChart(chart));
  // The frame's rectangle is known as soon as the window is open, before anything is drawn.
  EXPECT_EQ(chart.FrameRect(), (Rect{1, 13, 51, 22}));
  chart.DrawWindow();
  const std::uint8_t frame = Color(2);
  EXPECT_EQ(At(1, 13), (Cell{0xD5, frame}));
  EXPECT_EQ(At(1, 22), (Cell{0xD4, frame}));
  EXPECT_EQ(At(51, 13), (Cell{0xB8, frame}));
  EXPECT_EQ(At(51, 22), (Cell{0xBE, frame}));
  for (int x = 2; x <= 50; ++x) {
    EXPECT_EQ(At(x, 13), (Cell{0xCD, frame})) << x;
    EXPECT_EQ(At(x, 22), (Cell{0xCD, frame})) << x;
  }
  for (int y = 14; y <= 21; ++y) {
    EXPECT_EQ(At(1, y), (Cell{0xB3, frame})) << y;
    EXPECT_EQ(At(51, y), (Cell{0xB3, frame})) << y;
    for (int x = 2; x <= 50; ++x) ASSERT_EQ(At(x, y), (Cell{' ', Color(0)})) << x << "," << y;
  }
}

// The second SetFrameChars call replaces the single-line set that OpenColorsScreen installed. Only
// the left line is 0xFF here, so the cell at (4, 8) must keep the pattern it had before the draw,
// character and attribute alike, while the right line at (32, 8) is drawn.
TEST_F(ScreenFixture, SetFrameCharsReplacesThemAndFFDrawsNothing) {
  TextWindow w;
  ASSERT_TRUE(OpenColorsScreen(w));
  const Cell left_before = At(4, 8);
  w.SetFrameChars({0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xFF, 0xB3});
  w.DrawWindow();
  EXPECT_EQ(At(4, 4).ch, 0xDA);
  EXPECT_EQ(At(4, 12).ch, 0xC0);
  EXPECT_EQ(At(32, 4).ch, 0xBF);
  EXPECT_EQ(At(32, 12).ch, 0xD9);
  EXPECT_EQ(At(20, 4).ch, 0xC4);
  EXPECT_EQ(At(32, 8).ch, 0xB3);
  EXPECT_EQ(At(4, 8), left_before);
}

// The cells that differ between two grids.
std::set<std::pair<int, int>> Changed(const CellGrid& a, const CellGrid& b) {
  // The bounds come from the first grid, so the second must be at least as large. A cell counts
  // once however often it was written, and not at all if it was written with what it already held.
  std::set<std::pair<int, int>> cells;
  for (int y = 1; y <= a.Rows(); ++y)
    for (int x = 1; x <= a.Columns(); ++x)
      if (!(a.At(x, y) == b.At(x, y))) cells.insert({x, y});
  return cells;
}

TEST_F(ScreenFixture, ShadowKeepsCharactersAndTakesPairFour) {
  const CellGrid before = screen.Grid();
  TextWindow chart;
  ASSERT_TRUE(OpenChart(chart));
  ASSERT_TRUE(chart.AddShadow(0, 0));
  chart.DrawWindow();

  // The shadow is the frame's rectangle moved two columns right and one row down, less the part
  // the frame covers. For a frame at 1 to 51 by 13 to 22 that leaves columns 52 and 53 on rows 14
  // to 22, and row 23 from column 3 to 53.
  std::set<std::pair<int, int>> shadow;
  for (int y = 14; y <= 22; ++y) shadow.insert({52, y}), shadow.insert({53, y});
  for (int x = 3; x <= 53; ++x) shadow.insert({x, 23});
  for (const auto& [x, y] : shadow) {
    EXPECT_EQ(At(x, y).ch, before.At(x, y).ch) << x << "," << y;
    EXPECT_EQ(At(x, y).attr, Color(4)) << x << "," << y;
  }
  // Nothing outside the frame and the shadow is touched.
  for (const auto& cell : Changed(before, screen.Grid())) {
    const bool in_frame = cell.first <= 51 && cell.second >= 13 && cell.second <= 22;
    EXPECT_TRUE(in_frame || shadow.count(cell)) << cell.first << "," << cell.second;
  }
}

TEST_F(ScreenFixture, ShadowIsClippedAtTheScreenEdge) {
  const CellGrid before = screen.Grid();
  TextWindow w;  // FrameRect 70..79 x 20..24: the shadow would reach column 81 and row 25
  ASSERT_TRUE(w.OpenWindow(screen, 71, 21, 78, 23, term::Palette(kColors), kColorsOptions));
  ASSERT_TRUE(w.AddShadow(0, 0));
  w.DrawWindow();
  // Column 80 and row 25 lie outside the frame, so a change there can only come from the shadow.
  // As a shadow keeps the characters, these cells show up as changed only because their pattern
  // attributes differ from pair 4.
  std::set<std::pair<int, int>> outside;
  for (const auto& cell : Changed(before, screen.Grid()))
    if (cell.first == 80 || cell.second == 25) outside.insert(cell);
  std::set<std::pair<int, int>> expected;
  // Of the two shadow columns 80 and 81 only the first is on the screen, and the bottom row 72 to
  // 81 loses its last cell: 4 + 9 = 13 cells remain.
  for (int y = 21; y <= 24; ++y) expected.insert({80, y});
  for (int x = 72; x <= 80; ++x) expected.insert({x, 25});
  EXPECT_EQ(outside, expected);
  for (const auto& [x, y] : expected) EXPECT_EQ(At(x, y).attr, Color(4));
  // Erasing has to respect the same clipping, or the restored grid would differ from the one taken
  // before the window was opened.
  w.EraseWindow();
  EXPECT_EQ(screen.Grid(), before);
}

// Any argument other than zero is refused, and a refused call leaves the window without a shadow:
// the cell right of the frame, where one would begin, stays as it was after the draw.
TEST_F(ScreenFixture, ShadowOnlyInItsOneForm) {
  TextWindow w;
  ASSERT_TRUE(OpenChart(w));
  EXPECT_FALSE(w.AddShadow(1, 0));
  EXPECT_FALSE(w.AddShadow(0, 1));
  const CellGrid before = screen.Grid();
  w.DrawWindow();
  EXPECT_EQ(At(52, 14), before.At(52, 14));
}

// ---- Headers ----

struct HeaderCase {
  std::string text;
  int first_column;  // screen column of the first character
  int length;        // characters shown
};

// Combines the patterned screen with a parameter, so each header case starts from a fresh fixture.
class HeaderTest : public ScreenFixture, public ::testing::WithParamInterface<HeaderCase> {};

// Each text goes on both the top and the bottom line, with different attributes, so that a mix-up
// of the two would be seen. The cells the header leaves free must still show the frame line in
// pair 2, and the corner at column 32 must survive even a text that is too long.
TEST_P(HeaderTest, StartsCentredAndIsCutBeforeTheCorner) {
  const HeaderCase& c = GetParam();
  TextWindow w;  // interior columns 5 to 31: 27 wide
  ASSERT_TRUE(OpenColorsScreen(w));
  ASSERT_TRUE(w.AddHeader(c.text, textui::kHeaderTopCentre, 0x1E, 0x70));
  ASSERT_TRUE(w.AddHeader(c.text, textui::kHeaderBottomCentre, 0x1B, 0x70));
  w.DrawWindow();
  for (int y : {4, 12}) {
    const std::uint8_t attr = y == 4 ? 0x1E : 0x1B;
    for (int x = 5; x <= 31; ++x) {
      // The index into the text for this column; it is negative left of the header and reaches
      // c.length or more to the right of it.
      const int i = x - c.first_column;
      if (i >= 0 && i < c.length)
        EXPECT_EQ(At(x, y), (Cell{static_cast<std::uint8_t>(c.text[i]), attr})) << x;
      else
        EXPECT_EQ(At(x, y), (Cell{0xC4, Color(2)})) << x;
    }
    EXPECT_EQ(At(32, y).attr, Color(2));
    EXPECT_NE(At(32, y).ch, static_cast<std::uint8_t>(c.text.back()));
  }
}

// The first column is 5 + (27 - length) / 2 in whole numbers: 19 characters give 5 + 4 = 9, 25
// give 6, and 26 give 5 because the odd column is left over on the right. The last text is cut to
// its first 27 characters.
INSTANTIATE_TEST_SUITE_P(
    Positions, HeaderTest,
    ::testing::Values(HeaderCase{"<^Enter>Accepts, <ESC>Exits", 5, 27},
                      HeaderCase{" Set EDITOR Colors ", 9, 19},  // (27 - 19) div 2 + 1 = 5
                      HeaderCase{"abcdefghijklmnopqrstuvwxy", 6, 25},
                      HeaderCase{"abcdefghijklmnopqrstuvwxyz", 5, 26},
                      HeaderCase{"a header longer than the interior line", 5, 27}));

TEST_F(MonoFixture, HeaderTakesItsMonoAttribute) {
  TextWindow w;
  ASSERT_TRUE(OpenColorsScreen(w));
  ASSERT_TRUE(w.AddHeader("X", textui::kHeaderTopCentre, 0x1E, 0x70));
  // Position 4 is not accepted, and the refusal leaves the header added before it in place.
  EXPECT_FALSE(w.AddHeader("X", 4, 0x1E, 0x70));
  w.DrawWindow();
  // One character on a line of 27 starts at 5 + 26 / 2 = 18. The header uses its own second
  // attribute, not a palette pair, while the line beside it uses the frame's pair.
  EXPECT_EQ(At(18, 4), (Cell{'X', 0x70}));
  EXPECT_EQ(At(17, 4), (Cell{0xC4, Mono(2)}));
}

// ---- Writing ----

TEST_F(ScreenFixture, WriteInWindowIsCutAtTheInteriorEdgeAndKeepsItsAttribute) {
  TextWindow chart;
  ASSERT_TRUE(OpenChart(chart));
  chart.DrawWindow();
  const CellGrid drawn = screen.Grid();
  // The arguments after the text are row, then column, the reverse of the column-first order of
  // At.
  chart.WriteInWindow("ABCD", 1, 48, 0x8F);  // interior columns 48, 49 = screen 49, 50
  EXPECT_EQ(At(49, 14), (Cell{'A', 0x8F}));
  EXPECT_EQ(At(50, 14), (Cell{'B', 0x8F}));
  EXPECT_EQ(At(51, 14), drawn.At(51, 14));
  chart.WriteInWindow("xy", 9, 1, 0x8F);  // below the interior
  chart.WriteInWindow("xy", 0, 1, 0x8F);
  // Column 0 is the frame's left line, so "x" is dropped and "y" lands in interior column 1.
  // Clipping works per character and does not discard the whole string.
  chart.WriteInWindow("xy", 8, 0, 0x8F);  // starts left of it: only "y" lands
  EXPECT_EQ(At(2, 21), (Cell{'y', 0x8F}));
  // Three cells in all: "A", "B" and "y". The writes to rows 0 and 9 must not have left a trace
  // anywhere, the frame included.
  EXPECT_EQ(Changed(drawn, screen.Grid()).size(), 3u);
}

TEST_F(MonoFixture, ChartCellsKeepRawAttributesWhileTheFrameResolves) {
  TextWindow chart;
  ASSERT_TRUE(OpenChart(chart));
  chart.DrawWindow();
  const char* digits = "0123456789ABCDEF";
  int a = 0;
  // Each entry is four characters wide but starts three columns after the last, so its leading
  // blank overwrites the trailing blank of the entry before it. Sixteen entries fill columns 1 to
  // 3 * 15 + 4 = 49, exactly the interior. The attribute is the entry's own number, 0 to 127, and
  // must reach the grid unchanged even on a mono screen.
  for (int r = 1; r <= 8; ++r)
    for (int j = 0; j < 16; ++j, ++a)
      chart.WriteInWindow(std::string{' ', digits[a >> 4], digits[a & 15], ' '}, r, 3 * j + 1,
                          static_cast<std::uint8_t>(a));
  EXPECT_EQ(At(2, 14), (Cell{' ', 0x00}));
  EXPECT_EQ(At(3, 15), (Cell{'1', 0x10}));
  // Only the sixteenth entry keeps its trailing blank, as no entry follows to cover it. It sits at
  // interior column 49, screen column 50, with attribute 0x0F on row 1 and 0x1F on row 2.
  for (int r = 1; r <= 8; ++r)  // the blank closing each row's sixteenth cell
    EXPECT_EQ(At(50, 13 + r), (Cell{' ', static_cast<std::uint8_t>(16 * (r - 1) + 15)}));
  EXPECT_EQ(At(51, 14), (Cell{0xB3, Mono(2)}));
}

// ---- Stacking, save-under and the console ----

TEST_F(ScreenFixture, StackedWindowsPutBackExactlyWhatWasUnderThem) {
  const CellGrid start = screen.Grid();
  TextWindow chart, colors;
  ASSERT_TRUE(OpenChart(chart));
  ASSERT_TRUE(chart.AddShadow(0, 0));
  ASSERT_TRUE(OpenColorsScreen(colors));
  ASSERT_TRUE(colors.AddShadow(0, 0));
  chart.DrawWindow();
  chart.WriteInWindow(" 00 ", 1, 1, 0x00);
  // Taken after the write, so the comparison below also proves that the upper window saves what is
  // on the screen when it is drawn, not what was there when it was opened.
  const CellGrid with_chart = screen.Grid();

  colors.DrawWindow();
  EXPECT_EQ(screen.Current(), &colors);
  for (int x = 6; x <= 34; ++x)  // its shadow row lies on the chart's top frame line
    EXPECT_EQ(At(x, 13), (Cell{0xCD, Color(4)})) << x;

  // Erased from the top down, each window gives back its own layer and the one below becomes
  // current again. With none left there is no current window.
  colors.EraseWindow();
  EXPECT_EQ(screen.Grid(), with_chart);
  EXPECT_EQ(screen.Current(), &chart);
  chart.EraseWindow();
  EXPECT_EQ(screen.Grid(), start);
  EXPECT_EQ(screen.Current(), nullptr);
}

// A fresh screen is the terminal's own; windows over it paint their cells, the shadows
// included, and erasing them gives the terminal its own cells back.
TEST(TerminalsOwnCells, ArePaintedOverByWindowsAndShadowsAndComeBackOnErase) {
  VirtualDisplay display;
  ScriptedKeys keys;
  Screen screen(display, keys);
  const CellGrid fresh = screen.Grid();
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(fresh.At(x, y), Cell::TerminalDefault());
  TextWindow chart;
  ASSERT_TRUE(chart.OpenWindow(screen, 2, 14, 50, 21, term::Palette(kColors), kChartOptions));
  ASSERT_TRUE(chart.AddShadow(0, 0));
  chart.DrawWindow();
  // A shadow normally keeps the character beneath, but over a terminal-default cell it becomes a
  // blank in pair 4.
  EXPECT_EQ(screen.Grid().At(52, 14), (Cell{' ', Color(4)}));  // shadow
  EXPECT_EQ(screen.Grid().At(3, 23), (Cell{' ', Color(4)}));
  EXPECT_EQ(screen.Grid().At(2, 14), (Cell{' ', Color(0)}));  // interior
  // Just outside the shadow: its columns end at 53, and its bottom row starts at column 3. Such
  // cells must stay the terminal's own.
  EXPECT_EQ(screen.Grid().At(54, 14), Cell::TerminalDefault());
  EXPECT_EQ(screen.Grid().At(2, 23), Cell::TerminalDefault());
  chart.EraseWindow();
  EXPECT_EQ(screen.Grid(), fresh);
}

TEST_F(ScreenFixture, FirstWindowsEraseGivesBackTheConsoleAndReleasesOnce) {
  // The cursor and text attribute in force before the windows are opened and drawn make up the
  // console state. It must come back once the last drawn window is erased, whatever was set in
  // between.
  const CursorState console{12, 7, CursorShape::Insert};
  screen.SetCursor(console);
  screen.SetTextAttr(0x1F);
  TextWindow chart, colors;
  ASSERT_TRUE(OpenChart(chart));
  ASSERT_TRUE(OpenColorsScreen(colors));
  chart.DrawWindow();
  colors.DrawWindow();
  screen.SetCursor({20, 6, CursorShape::Overtype});
  screen.SetTextAttr(0x4E);
  screen.Present();
  EXPECT_TRUE(display.Taken());
  EXPECT_EQ(display.Cursor(), (CursorState{20, 6, CursorShape::Overtype}));

  // With the chart still drawn, erasing the upper window neither releases the display nor touches
  // the cursor.
  colors.EraseWindow();
  EXPECT_EQ(display.Releases(), 0);
  EXPECT_EQ(screen.Cursor(), (CursorState{20, 6, CursorShape::Overtype}));
  chart.EraseWindow();
  EXPECT_EQ(display.Releases(), 1);
  EXPECT_FALSE(display.Taken());
  EXPECT_EQ(screen.Cursor(), console);
  EXPECT_EQ(screen.TextAttr(), 0x1F);
  // Disposing of windows that are already erased must not release the display a second time.
  chart.DisposeWindow();
  colors.DisposeWindow();
  EXPECT_EQ(display.Releases(), 1);
}

TEST_F(ScreenFixture, ErasingOutOfOrderLeavesNoDanglingWindow) {
  screen.SetCursor({3, 3, CursorShape::Overtype});
  TextWindow chart, colors;
  ASSERT_TRUE(OpenChart(chart));
  ASSERT_TRUE(OpenColorsScreen(colors));
  chart.DrawWindow();
  colors.DrawWindow();
  screen.Present();
  // The lower window goes first while the other still covers it. The current window stays the
  // upper one, and the display is held because a window is still drawn.
  chart.DisposeWindow();
  EXPECT_EQ(screen.Current(), &colors);
  EXPECT_EQ(display.Releases(), 0);
  screen.SetCursor({9, 9, CursorShape::Insert});
  // The console cursor returns when the last drawn window goes, even though that is not the first
  // one drawn. The position (9, 9) set meanwhile is dropped.
  colors.EraseWindow();
  EXPECT_EQ(screen.Current(), nullptr);
  EXPECT_EQ(screen.Cursor(), (CursorState{3, 3, CursorShape::Overtype}));
  EXPECT_EQ(display.Releases(), 1);
}

TEST_F(ScreenFixture, KeptContentsComeBackOnTheNextDrawOthersAreCleared) {
  TextWindow chart, colors;
  ASSERT_TRUE(OpenChart(chart));
  ASSERT_TRUE(OpenColorsScreen(colors));
  chart.DrawWindow();
  // Row 2, column 3 of an interior starting at (2, 14) is screen cell (4, 15). The same place in
  // the other window, whose interior starts at (5, 5), is (7, 6).
  chart.WriteInWindow("kept", 2, 3, 0x5A);
  chart.EraseWindow();
  chart.DrawWindow();
  EXPECT_EQ(At(4, 15), (Cell{'k', 0x5A}));
  colors.DrawWindow();
  colors.WriteInWindow("gone", 2, 3, 0x5A);
  colors.EraseWindow();
  colors.DrawWindow();
  EXPECT_EQ(At(7, 6), (Cell{' ', Color(0)}));
}

// ---- Colour or mono ----

TEST(ResolvePairTest, TakesTheColorByteUnlessTheScreenIsMono) {
  for (const bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "mono");
    VirtualDisplay display(80, 25, color);
    ScriptedKeys keys;
    Screen screen(display, keys);
    TextWindow w;
    ASSERT_TRUE(w.OpenWindow(screen, 2, 14, 50, 21, term::Palette(kColors), kChartOptions));
    ASSERT_TRUE(w.AddShadow(0, 0));
    EXPECT_EQ(screen.Mono(), !color);
    // Gives the byte a pair should resolve to on the screen of this round.
    auto expect = [&](int pair) { return color ? Color(pair) : Mono(pair); };
    // With two arguments the caller brings its own colour and mono attributes; with one, the
    // number is looked up as a pair in the palette given to OpenWindow.
    EXPECT_EQ(w.ResolvePair(0x1E, 0x0F), color ? 0x1E : 0x0F);
    EXPECT_EQ(w.ResolvePair(10), expect(10));
    EXPECT_EQ(w.ResolvePair(30), expect(30));
    w.DrawWindow();  // frame pair 2, interior pair 0, shadow pair 4
    EXPECT_EQ(screen.Grid().At(1, 13).attr, expect(2));
    EXPECT_EQ(screen.Grid().At(2, 14).attr, expect(0));
    EXPECT_EQ(screen.Grid().At(52, 14).attr, expect(4));
  }
}

// ---- Failures ----

struct PlaceCase {
  int columns, rows;
  // The interior only; whether a frame is added around it depends on the options, and that decides
  // if the window fits.
  Rect interior;
  std::uint32_t options;
  bool fits;
};

class PlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, WindowOffTheScreenFailsWith8100) {
  const PlaceCase& c = GetParam();
  VirtualDisplay display(c.columns, c.rows);
  ScriptedKeys keys;
  Screen screen(display, keys);
  TextWindow w;
  const dos::InitResult opened = w.OpenWindow(screen, c.interior.x1, c.interior.y1, c.interior.x2,
                                              c.interior.y2, term::Palette(kColors), c.options);
  // An unsuccessful open must leave the window closed, and a successful one reports status 0.
  EXPECT_EQ(static_cast<bool>(opened), c.fits);
  EXPECT_EQ(w.IsOpen(), c.fits);
  EXPECT_EQ(opened.Status(), c.fits ? 0 : dos::kStatusOffScreen);
}

// A frame needs one cell more on each side. The chart's frame ends at column 51 and row 22, so 51
// by 22 just fits and one column or row less fails; an interior starting at column or row 1 would
// put its frame at 0. Options 0x0 add no frame, so an interior may fill the whole screen. The last
// case has its right edge left of its left edge and is refused.
INSTANTIATE_TEST_SUITE_P(Places, PlaceTest,
                         ::testing::Values(PlaceCase{51, 22, {2, 14, 50, 21}, kChartOptions, true},
                                           PlaceCase{50, 22, {2, 14, 50, 21}, kChartOptions, false},
                                           PlaceCase{51, 21, {2, 14, 50, 21}, kChartOptions, false},
                                           PlaceCase{40, 25, {2, 14, 50, 21}, kChartOptions, false},
                                           PlaceCase{80, 25, {1, 5, 20, 10}, kColorsOptions, false},
                                           PlaceCase{80, 25, {5, 1, 20, 10}, kColorsOptions, false},
                                           PlaceCase{80, 25, {1, 1, 80, 25}, 0x0, true},
                                           PlaceCase{80, 25, {1, 1, 81, 25}, 0x0, false},
                                           PlaceCase{80, 25, {10, 5, 9, 10}, 0x0, false}));

TEST_F(ScreenFixture, RunningOutOfMemoryGivesStatus8) {
  TextWindow w;
  // A limit of 0 makes the next allocation fail, and -1 lifts the limit again. The same window can
  // be opened after a failed attempt, since that attempt leaves it closed.
  screen.LimitAllocations(0);
  const dos::InitResult opened = OpenChart(w);
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.Status(), dos::kStatusNoMemory);
  EXPECT_FALSE(w.IsOpen());

  screen.LimitAllocations(-1);
  ASSERT_TRUE(OpenChart(w));
  screen.LimitAllocations(0);
  const dos::InitResult shadow = w.AddShadow(0, 0);
  EXPECT_FALSE(shadow);
  EXPECT_EQ(shadow.Status(), dos::kStatusNoMemory);
  const dos::InitResult header = w.AddHeader(" H ", textui::kHeaderTopCentre, 0x1E, 0x70);
  EXPECT_FALSE(header);
  EXPECT_EQ(header.Status(), dos::kStatusNoMemory);

  // Still drawable and erasable, without shadow or header, and exact.
  screen.LimitAllocations(-1);
  const CellGrid before = screen.Grid();
  w.DrawWindow();
  // " H " on an interior 49 wide would start at 2 + (49 - 3) / 2 = 25 and put its letter at column
  // 26, so the plain line character there proves that the failed header was not kept.
  EXPECT_EQ(At(26, 13).ch, 0xCD);
  EXPECT_EQ(At(52, 14), before.At(52, 14));
  // The window is still drawn here, so disposing of it also has to erase it.
  w.DisposeWindow();
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(screen.Grid(), before);
}

// ---- The screen ----

// The grid follows the display's size up to its cap, whatever size the display reports.
TEST(ScreenTest, TheGridFollowsTheDisplayUpToItsCap) {
  // Reports any size it is given and ignores output, which is enough because this test reads sizes
  // and opens a window but never presents a frame.
  struct SizedDisplay final : term::Display {
    SizedDisplay(int c, int r) : columns(c), rows(r) {}
    int Columns() const override { return columns; }
    int Rows() const override { return rows; }
    bool Color() const override { return true; }
    void Show(const CellGrid&, const CursorState&) override {}
    void Release() override {}
    void Bell() override {}
    int columns, rows;
  };
  struct Case {
    int columns, rows, grid_columns, grid_rows;
  };
  // Columns are capped at 512 and rows at 256, each on its own: 10000 by 30 becomes 512 by 30. At
  // 51 columns the chart's frame ends exactly on the last one.
  for (const Case& c : {Case{80, 25, 80, 25}, Case{65535, 65535, 512, 256},
                        Case{10000, 30, 512, 30}, Case{51, 10000, 51, 256}}) {
    SizedDisplay display(c.columns, c.rows);
    ScriptedKeys keys;
    Screen screen(display, keys);
    EXPECT_EQ(screen.Columns(), c.grid_columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(screen.Rows(), c.grid_rows) << c.columns << "x" << c.rows;
    EXPECT_EQ(screen.Grid().Columns(), c.grid_columns);
    TextWindow chart;  // the screens still fit
    EXPECT_TRUE(chart.OpenWindow(screen, 2, 14, 50, 21, term::Palette(kColors), kChartOptions));
  }
}

// A window that records the events the screen hands it, with the grid's size at the time,
// and takes the mouse presses that fall inside it.
class ListeningWindow : public TextWindow {
 public:
  struct Heard {
    term::Event::Kind kind;
    int columns, rows;
    friend bool operator==(const Heard&, const Heard&) = default;
  };
  bool OnEvent(const term::Event& event) override {
    // Recorded before the decision below, so a press the window declines is in the list as well.
    // The size is read from the screen during the call, which shows whether the grid had already
    // grown.
    heard.push_back({event.kind, GetScreen().Columns(), GetScreen().Rows()});
    if (event.kind != term::Event::Kind::Mouse) return false;
    // The frame counts as part of the window, while its shadow does not.
    const textui::Rect r = FrameRect();
    return event.mouse.column >= r.x1 && event.mouse.column <= r.x2 && event.mouse.row >= r.y1 &&
           event.mouse.row <= r.y2;
  }
  std::vector<Heard> heard;
};

// Every open window hears a broadcast, the newest first, before any hears that all have
// (AfterBroadcast), so that a window over the others can step aside and come back on top.
class OrderedWindow : public TextWindow {
 public:
  OrderedWindow(char name, std::string& log) : name_(name), log_(log) {}
  bool OnEvent(const term::Event&) override {
    log_ += name_;
    return false;
  }
  void AfterBroadcast(const term::Event&) override { log_ += static_cast<char>(name_ - 32); }

 private:
  char name_;
  std::string& log_;
};

TEST(ScreenTest, BroadcastsReachTheNewestWindowFirstAndAllBeforeAnyAfterBroadcast) {
  VirtualDisplay display(60, 30);
  ScriptedKeys keys;
  Screen screen(display, keys);
  std::string log;
  OrderedWindow a('a', log), b('b', log), c('c', log);
  for (OrderedWindow* w : {&a, &b, &c})
    ASSERT_TRUE(w->OpenWindow(screen, 2, 2, 10, 5, term::Palette(kColors), kChartOptions));
  keys.AddResize([&] { display.Resize(70, 30); });
  keys.AddEvent(term::Event::Of(term::Event::Kind::Resume));
  keys.AddEvent(term::Event::OfKeyboard(true));
  keys.Add(term::Key::Character('x'));
  EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(term::Key::Character('x')));
  EXPECT_EQ(log, "cbaCBAcbaCBAcbaCBA");
}

// A resize is no key for the screen's readers: the grid grows with the display up to its
// cap and keeps every cell, a window drawn before it still erases exactly, every open window
// hears of it once each time (after the grid followed), and the screen is shown again before
// the next key is read. The grid never shrinks: the cells beyond a smaller display are kept,
// not shown.
TEST(ScreenTest, AResizeGrowsTheGridKeepingItsCellsAndTellsEveryWindow) {
  VirtualDisplay display(60, 30);
  ScriptedKeys keys;
  Screen screen(display, keys);
  FillPattern(screen.Grid());
  const CellGrid start = screen.Grid();
  ListeningWindow w;
  ASSERT_TRUE(w.OpenWindow(screen, 2, 14, 50, 21, term::Palette(kColors), kChartOptions));
  w.AddShadow(0, 0);
  w.DrawWindow();
  ListeningWindow hidden;  // open, never drawn: it hears of the size all the same
  ASSERT_TRUE(hidden.OpenWindow(screen, 1, 1, 1, 1, term::Palette(kColors), 0));
  const CellGrid drawn = screen.Grid();
  screen.SetCursor({3, 4, CursorShape::Insert});

  using Heard = ListeningWindow::Heard;
  constexpr auto kResize = term::Event::Kind::Resize;
  // Each resize takes effect only when the script reaches it, so the windows hear a different size
  // at each step. The second is smaller than the grid in both directions and the third in rows
  // only.
  keys.AddResize([&] { display.Resize(100, 40); });
  keys.Add(term::Key::Character('x'));
  keys.AddResize([&] { display.Resize(50, 22); });
  keys.AddResize([&] { display.Resize(1000, 20); });
  keys.Add(term::Key::Character('y'));

  // One call deals with the resize and goes on reading until there is a key to return.
  EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(term::Key::Character('x')));
  EXPECT_EQ(w.heard, (std::vector<Heard>{{kResize, 100, 40}}));
  EXPECT_EQ(hidden.heard, w.heard);
  // One frame was shown before the resize was read and one before the key.
  ASSERT_EQ(display.Frames().size(), 2u);
  EXPECT_EQ(display.Frames().back().cursor, (CursorState{3, 4, CursorShape::Insert}));
  const CellGrid& grown = display.Frames().back().grid;
  for (int y = 1; y <= 40; ++y)
    for (int x = 1; x <= 100; ++x)
      ASSERT_EQ(grown.At(x, y), x <= 60 && y <= 30 ? drawn.At(x, y) : Cell::TerminalDefault())
          << x << "," << y;

  EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(term::Key::Character('y')));
  // Shrinking to 50 by 22 leaves the grid at 100 by 40. The next size widens it to the cap of 512
  // columns while the rows stay at 40, so the two directions grow independently.
  EXPECT_EQ(w.heard,
            (std::vector<Heard>{{kResize, 100, 40}, {kResize, 100, 40}, {kResize, 512, 40}}));
  // Unlike Columns and Rows, these report the display's own size, neither capped nor held at an
  // earlier maximum.
  EXPECT_EQ(screen.DisplayColumns(), 1000);
  EXPECT_EQ(screen.DisplayRows(), 20);

  w.EraseWindow();
  // The cells saved under the window must go back to the right places although the grid has grown
  // since. Outside the first 60 by 30 cells the expected grid is a newly made one.
  CellGrid expected(512, 40);
  for (int y = 1; y <= 30; ++y)
    for (int x = 1; x <= 60; ++x) expected.At(x, y) = start.At(x, y);
  EXPECT_EQ(screen.Grid(), expected);
}

// What concerns every window reaches each open one and no reader; a press goes to the top
// window under it, then down the stack, and one that no window takes reaches the reader.
// Keys, pastes, breaks and the end pass every window by.
TEST(ScreenTest, EventsReachTheWindowsTheyConcern) {
  VirtualDisplay display(60, 30);
  ScriptedKeys keys;
  Screen screen(display, keys);
  ListeningWindow back, front;
  // With their frames, the back window covers columns 1 to 41 and rows 1 to 21, and the front one
  // columns 9 to 21 and rows 4 to 9. The three presses below are placed by these bounds.
  ASSERT_TRUE(back.OpenWindow(screen, 2, 2, 40, 20, term::Palette(kColors), kChartOptions));
  ASSERT_TRUE(front.OpenWindow(screen, 10, 5, 20, 8, term::Palette(kColors), kChartOptions));
  back.DrawWindow();
  front.DrawWindow();
  auto press = [](int x, int y) { return term::Event::OfMouse({x, y, 0, 0}); };
  using Kind = term::Event::Kind;
  keys.AddEvent(term::Event::Of(Kind::Resume));
  keys.AddEvent(term::Event::OfKeyboard(true));
  keys.AddEvent(press(12, 6));   // on both: the front one takes it
  keys.AddEvent(press(30, 15));  // on the back one only
  keys.AddEvent(press(55, 25));  // on neither
  keys.Add(term::Key::Character('k'));
  keys.AddEvent(term::Event::OfPaste("4F"));
  keys.AddEvent(term::Event::Of(Kind::Break));

  // The first call works through five events: two go to the windows, two presses are taken, and
  // the fifth, which no window wants, is returned.
  EXPECT_EQ(screen.NextEvent(), press(55, 25));
  auto kinds = [](const ListeningWindow& w) {
    std::vector<Kind> k;
    for (const auto& h : w.heard) k.push_back(h.kind);
    return k;
  };
  // The front window is offered all three presses and takes only the first. The back one hears
  // just the two that were passed on, so its list is one entry shorter.
  EXPECT_EQ(kinds(front), (std::vector<Kind>{Kind::Resume, Kind::Keyboard, Kind::Mouse, Kind::Mouse,
                                             Kind::Mouse}));
  EXPECT_EQ(kinds(back),
            (std::vector<Kind>{Kind::Resume, Kind::Keyboard, Kind::Mouse, Kind::Mouse}));
  EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(term::Key::Character('k')));
  EXPECT_EQ(screen.NextEvent(), term::Event::OfPaste("4F"));
  EXPECT_EQ(screen.NextEvent(), term::Event::Of(Kind::Break));
  // A script with nothing left to give yields the End event.
  EXPECT_EQ(screen.NextEvent(), term::Event::Of(Kind::End));
  EXPECT_EQ(kinds(back).size(), 4u) << "keys and the rest pass the windows by";
  // A frame before every read, those of the events the windows took included.
  EXPECT_EQ(display.Frames().size(), 9u);
}

TEST(ScreenTest, PresentsBeforeReadingAndRingsTheDisplaysBell) {
  VirtualDisplay display(60, 30, false);
  ScriptedKeys keys({term::Key::Character('7')});
  Screen screen(display, keys);
  EXPECT_EQ(screen.Columns(), 60);
  EXPECT_EQ(screen.Rows(), 30);
  EXPECT_TRUE(screen.Mono());
  EXPECT_EQ(screen.Grid().At(60, 30), Cell::TerminalDefault());
  // Written straight into the grid; the next NextEvent shows it without any further call.
  screen.Grid().At(3, 4) = Cell{'Q', 0x1E};
  screen.SetCursor({3, 4, CursorShape::Insert});
  EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(term::Key::Character('7')));
  ASSERT_EQ(display.Frames().size(), 1u);
  EXPECT_EQ(display.Visible().At(3, 4), (Cell{'Q', 0x1E}));
  EXPECT_EQ(display.Cursor(), (CursorState{3, 4, CursorShape::Insert}));
  EXPECT_EQ(screen.NextEvent(), term::Event::Of(term::Event::Kind::End));
  screen.SoundBell();
  EXPECT_EQ(display.Bells(), 1);
  // The display was taken by the frames shown above. The first call gives it back and the second
  // has nothing left to release.
  screen.Release();
  screen.Release();
  EXPECT_EQ(display.Releases(), 1);
}

}  // namespace
