#include "term/cell_style.h"

#include <gtest/gtest.h>

#include "term/attribute_colors.h"

namespace term {
namespace {

TEST(TerminalColours, DepthFollowsColourCountAndNoColor) {
  EXPECT_EQ(DepthFor(256, false), ColourDepth::Colours256);
  EXPECT_EQ(DepthFor(88, false), ColourDepth::Colours16);
  EXPECT_EQ(DepthFor(16, false), ColourDepth::Colours16);
  EXPECT_EQ(DepthFor(8, false), ColourDepth::Colours8);
  EXPECT_EQ(DepthFor(2, false), ColourDepth::Mono);
  EXPECT_EQ(DepthFor(-1, false), ColourDepth::Mono);
  EXPECT_EQ(DepthFor(256, true), ColourDepth::Mono);
}

// The xterm-256 entry nearest to each VGA hue, and the ANSI number of each PC colour.
struct ColourRow {
  int pc;
  int xterm256;
  int ansi;
};
constexpr ColourRow kColours[] = {
    {0x0, 16, 0},  {0x1, 19, 4},   {0x2, 34, 2},   {0x3, 37, 6},   {0x4, 124, 1}, {0x5, 127, 5},
    {0x6, 130, 3}, {0x7, 248, 7},  {0x8, 240, 8},  {0x9, 63, 12},  {0xA, 83, 10}, {0xB, 87, 14},
    {0xC, 203, 9}, {0xD, 207, 13}, {0xE, 227, 11}, {0xF, 231, 15},
};

TEST(TerminalColours, PcColoursMapToNearestXtermAndSwappedAnsi) {
  for (const ColourRow& row : kColours) {
    SCOPED_TRACE(row.pc);
    EXPECT_EQ(NearestXterm256(row.pc), row.xterm256);
    EXPECT_EQ(AnsiFromPc(row.pc), row.ansi);
  }
}

TEST(TerminalColours, ColourStylesPerDepth) {
  // 0x1E: yellow on blue. 0xCE: yellow on red, blinking.
  EXPECT_EQ(StyleFor(0x1E, ColourDepth::Colours256), (CellStyle{227, 19}));
  EXPECT_EQ(StyleFor(0x1E, ColourDepth::Colours16), (CellStyle{11, 4}));
  EXPECT_EQ(StyleFor(0x1E, ColourDepth::Colours8), (CellStyle{3, 4, true}));
  CellStyle blinking{11, 1};
  blinking.blink = true;
  EXPECT_EQ(StyleFor(0xCE, ColourDepth::Colours16), blinking);

  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColourDepth::Colours256), ColourDepth::Colours256),
            "\x1b[0;38;5;227;48;5;19m");
  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColourDepth::Colours16), ColourDepth::Colours16),
            "\x1b[0;93;44m");
  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColourDepth::Colours8), ColourDepth::Colours8),
            "\x1b[0;1;33;44m");
  EXPECT_EQ(SgrFor(StyleFor(0xCE, ColourDepth::Colours16), ColourDepth::Colours16),
            "\x1b[0;5;93;41m");
}

struct MonoRow {
  std::uint8_t attr;
  const char* sgr;
  bool invisible;
};
constexpr MonoRow kMono[] = {
    {0x07, "\x1b[0m", false},   {0x0F, "\x1b[0;1m", false},   {0x70, "\x1b[0;7m", false},
    {0x01, "\x1b[0;4m", false}, {0x09, "\x1b[0;1;4m", false}, {0x00, "\x1b[0m", true},
    {0x08, "\x1b[0m", true},    {0x80, "\x1b[0m", true},      {0x88, "\x1b[0m", true},
    {0x87, "\x1b[0;5m", false}, {0xF0, "\x1b[0;5;7m", false}, {0x1E, "\x1b[0;1m", false},
    {0x71, "\x1b[0m", false},
};

TEST(TerminalColours, MonoFollowsTheMonochromeDisplay) {
  for (const MonoRow& row : kMono) {
    SCOPED_TRACE(row.attr);
    const CellStyle style = StyleFor(row.attr, ColourDepth::Mono);
    EXPECT_EQ(style.invisible, row.invisible);
    EXPECT_EQ(style.fg, -1);
    EXPECT_EQ(style.bg, -1);
    EXPECT_EQ(SgrFor(style, ColourDepth::Mono), row.sgr);
  }
}

// From one style to the next only the parameters that differ, or a reset and the new style's
// own, whichever is shorter; nothing where the two look the same; a reset where the
// terminal's style is not known.
TEST(TerminalColours, SgrChangesOnlyWhatDiffers) {
  struct Row {
    const char* why;
    std::uint8_t from, to;
    ColourDepth depth;
    const char* sgr;
  };
  constexpr ColourDepth k256 = ColourDepth::Colours256, k16 = ColourDepth::Colours16,
                        k8 = ColourDepth::Colours8, kMono = ColourDepth::Mono;
  constexpr Row kRows[] = {
      {"the background alone", 0x1E, 0x4E, k256, "\x1b[48;5;124m"},
      {"the foreground alone", 0x1E, 0x1F, k256, "\x1b[38;5;231m"},
      {"both colours", 0x1E, 0x4F, k16, "\x1b[97;41m"},
      {"the same look", 0x1E, 0x1E, k256, ""},
      {"blink on", 0x1E, 0x9E, k16, "\x1b[5m"},
      {"blink off", 0x9E, 0x1E, k16, "\x1b[25m"},
      {"bright off on 8 colours", 0x1E, 0x16, k8, "\x1b[22m"},
      {"bright on on 8 colours", 0x17, 0x1F, k8, "\x1b[1m"},
      {"mono: underline to bright", 0x01, 0x0F, kMono, "\x1b[0;1m"},
      {"mono: reverse off", 0x70, 0x07, kMono, "\x1b[m"},
      {"mono: invisible is the default look", 0x00, 0x07, kMono, ""},
      {"mono: bright and underline to underline", 0x09, 0x01, kMono, "\x1b[22m"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    const CellStyle from = StyleFor(row.from, row.depth);
    EXPECT_EQ(SgrChange(&from, StyleFor(row.to, row.depth), row.depth), row.sgr);
  }
  EXPECT_EQ(SgrChange(nullptr, CellStyle{}, k256), "\x1b[m");
  EXPECT_EQ(SgrChange(nullptr, StyleFor(0x1E, k256), k256), "\x1b[0;38;5;227;48;5;19m");
  const CellStyle blue = StyleFor(0x1E, k256);
  EXPECT_EQ(SgrChange(&blue, CellStyle{}, k256), "\x1b[m");  // shorter than 39;49
}

}  // namespace
}  // namespace term
