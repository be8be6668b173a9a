#include "term/frame_encoder.h"

#include <gtest/gtest.h>

#include "term/attribute_colors.h"

namespace term {
namespace {

TerminalCaps AnsiCaps(ColorDepth depth, bool utf8) {
  TerminalCaps caps;
  caps.depth = depth;
  caps.utf8 = utf8;
  caps.move = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  caps.line_drawing = LineDrawingFromAcsc("jjkkllmmnnqqttuuvvwwxx");
  return caps;
}

CellGrid Blank(int columns, int rows, std::uint8_t attr = 0x07) {
  CellGrid grid(columns, rows);
  for (int y = 1; y <= rows; ++y)
    for (int x = 1; x <= columns; ++x) grid.At(x, y) = Cell{' ', attr};
  return grid;
}

const CursorState kHidden{1, 1, CursorShape::Hidden};

// The clear leaves every cell blank in the terminal's own look, which mono 07 shares: only
// what differs from that is sent.
TEST(FrameEncoder, FirstFrameClearsAndSendsWhatTheClearDidNotLeaveThenOnlyChanges) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(3, 2);
  grid.At(1, 1).ch = 'A';
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2JA");
  EXPECT_EQ(encoder.Frame(grid, kHidden), "");

  grid.At(3, 2) = Cell{'Z', 0x0F};
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[2;3H\x1b[1mZ");
  // The pen's place after the last column is unknown: the next change moves there.
  grid.At(3, 1).ch = 'Y';
  grid.At(1, 2).ch = 'X';
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[1;3H\x1b[mY\x1b[2;1HX");
}

TEST(FrameEncoder, ShortGapsAreRewrittenLongOnesJumped) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(20, 1);
  encoder.Frame(grid, kHidden);
  grid.At(2, 1).ch = 'a';
  grid.At(4, 1).ch = 'b';   // one unchanged cell between: rewritten
  grid.At(15, 1).ch = 'c';  // ten between: a cursor move is shorter
  EXPECT_EQ(encoder.Frame(grid, kHidden), " a b\x1b[1;15Hc");  // the clear left it at 1,1
}

TEST(FrameEncoder, ColorChangesOnlyWhereTheAttributeDoes) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Colors256, true));
  CellGrid grid = Blank(4, 1, 0x1E);
  grid.At(3, 1).attr = 0x4F;
  EXPECT_EQ(encoder.Frame(grid, kHidden),
            "\x1b[m\x1b[H\x1b[2J\x1b[38;5;227;48;5;19m  \x1b[38;5;231;48;5;124m "
            "\x1b[38;5;227;48;5;19m ");
}

// A cell no window painted shows blank in the terminal's own colours, whatever character
// and attribute it carries; a full frame leaves such cells to the clear. Becoming an
// ordinary blank in 07 is a change to send.
TEST(FrameEncoder, TheTerminalsOwnCellsAreBlankInItsDefaultColors) {
  struct Case {
    ColorDepth depth;
    const char* sgr_1e;
    const char* sgr_07;
  };
  for (const Case& c :
       {Case{ColorDepth::Colors256, "\x1b[38;5;227;48;5;19m", "\x1b[38;5;248;48;5;16m"},
        Case{ColorDepth::Colors8, "\x1b[1;33;44m", "\x1b[37;40m"}}) {
    SCOPED_TRACE(c.sgr_1e);
    FrameEncoder encoder(AnsiCaps(c.depth, true));
    CellGrid grid = Blank(12, 1, 0x1E);
    for (int x = 2; x <= 11; ++x) grid.At(x, 1) = Cell::TerminalDefault();
    grid.At(5, 1) = Cell{'X', 0x4F, true};
    EXPECT_EQ(encoder.Frame(grid, kHidden),
              std::string("\x1b[m\x1b[H\x1b[2J") + c.sgr_1e + " \x1b[1;12H ");

    grid.At(12, 1) = Cell::TerminalDefault();
    EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[1;12H\x1b[m ");
    grid.At(3, 1) = Cell{' ', 0x07};
    EXPECT_EQ(encoder.Frame(grid, kHidden), std::string("\x1b[1;3H") + c.sgr_07 + " ");
  }
}

// A mono cell on a colour terminal looks as the monochrome display shows its attribute:
// no colours, only bright, underline, reverse, blink, or nothing at all; the same attribute
// in an ordinary cell keeps its colours. A shadow painted over it is an ordinary cell again.
TEST(FrameEncoder, MonoCellsShowTheMonochromeLookOnAColorTerminal) {
  struct Case {
    std::uint8_t attr;
    const char* mono;
  };
  // From the colours of 07 that the row has: a reset is the shorter way.
  for (const Case& c : {Case{0x07, "\x1b[mx"}, Case{0x0F, "\x1b[0;1mx"}, Case{0x70, "\x1b[0;7mx"},
                        Case{0x01, "\x1b[0;4mx"}, Case{0x89, "\x1b[0;1;4;5mx"},
                        Case{0x08, "\x1b[m "}, Case{0x1E, "\x1b[0;1mx"}}) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    FrameEncoder encoder(AnsiCaps(ColorDepth::Colors256, true));
    CellGrid grid = Blank(3, 1);
    encoder.Frame(grid, kHidden);
    grid.At(1, 1) = Cell::Mono('x', c.attr);
    grid.At(3, 1) = Cell{'x', c.attr};
    const CellStyle color = StyleFor(c.attr, ColorDepth::Colors256);
    const CellStyle mono = StyleFor(c.attr, ColorDepth::Mono);
    const std::string color_cell = SgrChange(&mono, color, ColorDepth::Colors256) + "x";
    EXPECT_EQ(encoder.Frame(grid, kHidden),
              std::string("\x1b[1;1H") + c.mono + "\x1b[1;3H" + color_cell);
    grid.At(1, 1).Paint(c.attr);
    EXPECT_FALSE(grid.At(1, 1).mono);
    EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[1;1Hx");  // the pen has its colours
  }
}

TEST(FrameEncoder, BoxCharactersOutsideUtf8UseTheLineDrawingSet) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, false));
  CellGrid grid = Blank(4, 1);
  grid.At(1, 1).ch = 0xDA;
  grid.At(2, 1).ch = 0xC4;
  grid.At(3, 1).ch = 0x81;  // ü: no such glyph outside UTF-8
  grid.At(4, 1).ch = 0xBB;
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2J\x1b(0lq\x1b(B?\x1b(0k\x1b(B");

  TerminalCaps caps = AnsiCaps(ColorDepth::Mono, false);
  caps.line_drawing = AsciiLineDrawing();  // no acsc: + - |
  caps.enter_line_drawing.clear();
  caps.exit_line_drawing.clear();
  FrameEncoder plain(caps);
  EXPECT_EQ(plain.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2J+-?+");
}

TEST(FrameEncoder, UtfEightCellsAreSentAsTheirGlyphs) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(3, 1);
  grid.At(1, 1).ch = 0xD5;
  grid.At(2, 1).ch = 0xCD;
  grid.At(3, 1) = Cell{'x', 0x00};  // invisible: a blank, as the clear left it
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2J╒═");
}

TEST(FrameEncoder, LastCellIsSkippedWhereWritingItWouldScroll) {
  TerminalCaps caps = AnsiCaps(ColorDepth::Mono, true);
  caps.last_cell_scrolls = true;
  FrameEncoder encoder(caps);
  encoder.SetClip(2, 2);
  CellGrid grid = Blank(2, 2);
  grid.At(2, 2).ch = 'Z';
  grid.At(1, 2).ch = 'Y';
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2J\x1b[2;1HY");
  // In a larger terminal the grid's last cell is not the terminal's.
  FrameEncoder larger(caps);
  larger.SetClip(3, 2);
  EXPECT_EQ(larger.Frame(grid, kHidden), "\x1b[m\x1b[H\x1b[2J\x1b[2;1HYZ");
}

TEST(FrameEncoder, CursorShapesAndVisibility) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(4, 2);
  encoder.Frame(grid, kHidden);
  EXPECT_EQ(encoder.Frame(grid, {3, 2, CursorShape::Overtype}), "\x1b[2;3H\x1b[4 q\x1b[?25h");
  EXPECT_EQ(encoder.Frame(grid, {3, 2, CursorShape::Overtype}), "");
  EXPECT_EQ(encoder.Frame(grid, {3, 2, CursorShape::Insert}), "\x1b[2 q");
  // Even one changed cell is written with the cursor hidden, and the cursor comes back in
  // the field; a cursor that only moves is not hidden.
  grid.At(1, 1).ch = 'Q';
  EXPECT_EQ(encoder.Frame(grid, {3, 2, CursorShape::Insert}),
            "\x1b[?25l\x1b[1;1HQ\x1b[2;3H\x1b[?25h");
  EXPECT_EQ(encoder.Frame(grid, {1, 2, CursorShape::Insert}), "\r");
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[?25l");

  TerminalCaps caps = AnsiCaps(ColorDepth::Mono, true);
  caps.cursor_shapes = false;
  FrameEncoder no_shapes(caps);
  no_shapes.Frame(grid, kHidden);
  EXPECT_EQ(no_shapes.Frame(grid, {1, 1, CursorShape::Insert}), "\r\x1b[?25h");
}

TEST(FrameEncoder, LongFramesHideTheCursorWhileDrawing) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Colors256, true));
  const CursorState cursor{3, 2, CursorShape::Insert};
  CellGrid grid = Blank(100, 5);
  encoder.Frame(grid, cursor);
  for (int x = 1; x <= 100; ++x) grid.At(x, 3) = Cell{'#', static_cast<std::uint8_t>(x)};
  const std::string frame = encoder.Frame(grid, cursor);
  EXPECT_TRUE(frame.starts_with("\x1b[?25l\x1b[3;1H")) << frame;
  EXPECT_TRUE(frame.ends_with("\x1b[2;3H\x1b[?25h")) << frame;
}

// After Invalidate the encoder cannot know whether the cursor shows (a resize, a terminal
// taken back): the repaint hides it before the clear, whatever was sent last.
TEST(FrameEncoder, InvalidateRepaintsEverythingWithTheCursorHidden) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(3, 2);
  const std::string first = encoder.Frame(grid, kHidden);
  EXPECT_EQ(first, "\x1b[m\x1b[H\x1b[2J");
  encoder.Invalidate();
  EXPECT_EQ(encoder.Frame(grid, kHidden), "\x1b[?25l" + first);
  encoder.Invalidate();
  EXPECT_EQ(encoder.Frame(grid, {2, 1, CursorShape::Insert}),
            "\x1b[?25l" + first + " \x1b[2 q\x1b[?25h");  // a blank rewritten: shorter
}

// A terminal made smaller than the grid: no cell beyond it is sent, and a cursor beyond it
// is hidden, also while the field is typed into; it shows again once the terminal is large
// enough.
TEST(FrameEncoder, ClipSkipsCellsBeyondTheTerminalAndHidesACursorThere) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(3, 2);
  const CursorState field{3, 2, CursorShape::Overtype};
  encoder.Frame(grid, field);
  encoder.SetClip(2, 1);
  encoder.Invalidate();
  EXPECT_EQ(encoder.Frame(grid, field), "\x1b[?25l\x1b[m\x1b[H\x1b[2J");
  grid.At(3, 2).ch = '7';
  EXPECT_EQ(encoder.Frame(grid, field), "");
  encoder.SetClip(3, 2);
  encoder.Invalidate();
  const std::string back = encoder.Frame(grid, field);
  EXPECT_TRUE(back.ends_with("\x1b[2;3H7\x1b[2;3H\x1b[4 q\x1b[?25h")) << back;
}

// What the terminal shows is compared, not the attribute bytes: a change that leaves every
// cell looking the same sends nothing.
TEST(FrameEncoder, CellsThatLookTheSameAreNotSentAgain) {
  struct Case {
    const char* why;
    ColorDepth depth;
    bool utf8;
    Cell before, after;
  };
  const Case cases[] = {
      {"mono: both bright", ColorDepth::Colors256, true, Cell::Mono('x', 0x1E),
       Cell::Mono('x', 0x0F)},
      {"mono: another character, invisible", ColorDepth::Colors256, true, Cell::Mono('a', 0x00),
       Cell::Mono('b', 0x08)},
      {"mono 07 is the terminal's own look", ColorDepth::Colors256, true, Cell::TerminalDefault(),
       Cell::Mono('x', 0x88)},
      {"a mono terminal: colours that show alike", ColorDepth::Mono, true, Cell{'x', 0x17},
       Cell{'x', 0x27}},
      {"single and double lines in the line-drawing set", ColorDepth::Mono, false, Cell{0xC4, 0x07},
       Cell{0xCD, 0x07}},
      {"8 colours: bright blue on black is bold blue", ColorDepth::Colors8, true, Cell{'x', 0x09},
       Cell{'x', 0x09}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FrameEncoder encoder(AnsiCaps(c.depth, c.utf8));
    CellGrid grid = Blank(4, 2);
    grid.At(2, 2) = c.before;
    encoder.Frame(grid, kHidden);
    grid.At(2, 2) = c.after;
    EXPECT_EQ(encoder.Frame(grid, kHidden), "");
  }
}

// A run of one look is written, repeated (rep), erased (ech, el) or the line cleared to its
// end, whichever costs least on that terminal; erasing takes the colour set only where the
// terminal erases in it (bce), and clearing to the line's end only in the terminal's own
// look, which is what lies past the grid's edge.
TEST(FrameEncoder, RunsAreRepeatedOrErasedWhereThatIsShorter) {
  struct Case {
    const char* why;
    bool rep, bce;
    std::uint8_t attr;
    int from, to;  // the run's columns, 1-based
    bool terminal_default;
    const char* frame;
  };
  const Case cases[] = {
      {"short: written", true, true, 0x1E, 3, 5, false, "\x1b[1;3H\x1b[38;5;227;48;5;19m   "},
      {"long: repeated", true, false, 0x1E, 3, 20, false,
       "\x1b[1;3H\x1b[38;5;227;48;5;19m \x1b[17b"},
      {"long: erased with bce, shorter than rep", true, true, 0x1E, 3, 20, false,
       "\x1b[1;3H\x1b[38;5;227;48;5;19m\x1b[18X"},
      {"long, no rep, no bce: written", false, false, 0x1E, 3, 20, false,
       "\x1b[1;3H\x1b[38;5;227;48;5;19m                  "},
      {"to the end, the terminal's own: line cleared", false, false, 0x07, 3, 30, true,
       "\x1b[1;3H\x1b[m\x1b[K"},
      {"to the end in colour: not cleared past the grid", false, true, 0x1E, 3, 30, false,
       "\x1b[1;3H\x1b[38;5;227;48;5;19m\x1b[28X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TerminalCaps caps = AnsiCaps(ColorDepth::Colors256, true);
    caps.erase_line = "\x1b[K";
    caps.erase_cells = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
    if (c.rep) caps.repeat = [](int n) { return "\x1b[" + std::to_string(n - 1) + "b"; };
    caps.erase_in_color = c.bce;
    FrameEncoder encoder(caps);
    CellGrid grid(30, 2);
    for (int x = 1; x <= 30; ++x) grid.At(x, 1) = Cell{'#', 0x4F};
    encoder.Frame(grid, kHidden);
    for (int x = c.from; x <= c.to; ++x)
      grid.At(x, 1) = c.terminal_default ? Cell::TerminalDefault() : Cell{' ', c.attr};
    EXPECT_EQ(encoder.Frame(grid, kHidden), c.frame);
  }
}

// The cheapest move the terminal has: cup, hpa, vpa, cuf, a carriage return or backspaces.
TEST(FrameEncoder, CursorMovesTakeTheShortestForm) {
  struct Case {
    const char* why;
    int x, y;  // where the changed cell is; the pen stands at 11,3
    const char* move;
    const char* back;  // to the field again
  };
  const Case cases[] = {
      {"the same row, far", 60, 3, "\x1b[60G", "\x1b[11G"},
      {"the row's start", 1, 3, "\r", "\x1b[9C"},
      {"two to the left", 9, 3, "\b\b", " "},  // one cell rewritten
      {"the same column", 11, 20, "\x1b[20d", "\x1b[3;11H"},
      {"elsewhere", 40, 20, "\x1b[20;40H", "\x1b[3;11H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TerminalCaps caps = AnsiCaps(ColorDepth::Mono, true);
    caps.move_to_column = [](int column) { return "\x1b[" + std::to_string(column + 1) + "G"; };
    caps.move_to_row = [](int row) { return "\x1b[" + std::to_string(row + 1) + "d"; };
    caps.move_right = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    caps.back_one = "\b";
    FrameEncoder encoder(caps);
    CellGrid grid = Blank(80, 25);
    encoder.Frame(grid, {11, 3, CursorShape::Insert});
    grid.At(c.x, c.y).ch = 'Q';
    EXPECT_EQ(encoder.Frame(grid, {11, 3, CursorShape::Insert}),
              std::string("\x1b[?25l") + c.move + "Q" + c.back + "\x1b[?25h");
  }
}

// Typing writes the cell under the cursor and moves it on, as the terminal's own echo
// would: nothing hides it. A frame that also writes elsewhere hides it first.
TEST(FrameEncoder, TheCursorHidesOnlyForFramesThatMoveItAway) {
  FrameEncoder encoder(AnsiCaps(ColorDepth::Mono, true));
  CellGrid grid = Blank(10, 3);
  encoder.Frame(grid, {4, 2, CursorShape::Overtype});
  grid.At(4, 2).ch = '7';
  EXPECT_EQ(encoder.Frame(grid, {5, 2, CursorShape::Overtype}), "7");
  grid.At(5, 2).ch = '8';
  grid.At(6, 2).ch = '9';  // insert mode shifts the rest on: still the cursor's own path
  EXPECT_EQ(encoder.Frame(grid, {6, 2, CursorShape::Overtype}), "89\x1b[2;6H");
  grid.At(7, 2).ch = 'A';  // the next field, past the cursor
  grid.At(1, 1).ch = 'B';
  EXPECT_EQ(encoder.Frame(grid, {7, 2, CursorShape::Overtype}),
            "\x1b[?25l\x1b[1;1HB\x1b[2;7HA\x1b[2;7H\x1b[?25h");
}

}  // namespace
}  // namespace term
