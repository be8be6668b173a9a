/*
 * Checks how a PC attribute byte becomes terminal escape text. DepthFor picks the colour depth,
 * StyleFor turns the byte into a CellStyle at that depth, and SgrFor writes the style out in full.
 * SgrChange writes just what is needed to get from one style to another. The tables hold literal
 * expected values, so a change to the mapping or to the parameter order shows up here.
 */
#include "term/cell_style.h"

#include <gtest/gtest.h>

#include "term/attribute_colors.h"

namespace term {
namespace {

TEST(TerminalColors, DepthFollowsColorCountAndNoColor) {
  EXPECT_EQ(DepthFor(256, false), ColorDepth::Colors256);
  // 88 colours fall back to 16, as the 256-colour indexes don't fit such a palette.
  EXPECT_EQ(DepthFor(88, false), ColorDepth::Colors16);
  EXPECT_EQ(DepthFor(16, false), ColorDepth::Colors16);
  EXPECT_EQ(DepthFor(8, false), ColorDepth::Colors8);
  EXPECT_EQ(DepthFor(2, false), ColorDepth::Mono);
  EXPECT_EQ(DepthFor(-1, false), ColorDepth::Mono);
  // The no-colour flag wins over the colour count.
  EXPECT_EQ(DepthFor(256, true), ColorDepth::Mono);
}

// The xterm-256 entry nearest to each VGA hue, and the ANSI number of each PC colour.
struct ColorRow {
  int pc;
  int xterm256;
  int ansi;
};
// PC colours keep blue in bit 0 and red in bit 2, ANSI the reverse, so 1 becomes 4 and 6 becomes
// 3; bit 3, brightness, stays, so 9 becomes 12. The xterm entries start at 16 because terminals
// often let users recolour the first sixteen.
constexpr ColorRow kColors[] = {
    {0x0, 16, 0},  {0x1, 19, 4},   {0x2, 34, 2},   {0x3, 37, 6},   {0x4, 124, 1}, {0x5, 127, 5},
    {0x6, 130, 3}, {0x7, 248, 7},  {0x8, 240, 8},  {0x9, 63, 12},  {0xA, 83, 10}, {0xB, 87, 14},
    {0xC, 203, 9}, {0xD, 207, 13}, {0xE, 227, 11}, {0xF, 231, 15},
};

TEST(TerminalColors, PcColorsMapToNearestXtermAndSwappedAnsi) {
  for (const ColorRow& row : kColors) {
    SCOPED_TRACE(row.pc);
    EXPECT_EQ(NearestXterm256(row.pc), row.xterm256);
    EXPECT_EQ(AnsiFromPc(row.pc), row.ansi);
  }
}

TEST(TerminalColors, ColorStylesPerDepth) {
  // 0x1E: yellow on blue. 0xCE: yellow on red, blinking.
  EXPECT_EQ(StyleFor(0x1E, ColorDepth::Colors256), (CellStyle{227, 19}));
  EXPECT_EQ(StyleFor(0x1E, ColorDepth::Colors16), (CellStyle{11, 4}));
  // Eight colours have no bright half: yellow, 11, becomes 3 with bold standing in for brightness.
  EXPECT_EQ(StyleFor(0x1E, ColorDepth::Colors8), (CellStyle{3, 4, true}));
  CellStyle blinking{11, 1};
  blinking.blink = true;
  // Bit 7 of 0xCE is blink, not a bright background, which leaves background 4 (red, ANSI 1) and
  // foreground 0xE (ANSI 11).
  EXPECT_EQ(StyleFor(0xCE, ColorDepth::Colors16), blinking);

  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColorDepth::Colors256), ColorDepth::Colors256),
            "\x1b[0;38;5;227;48;5;19m");
  // Bright foregrounds count from 90, so 11 gives 90 + 3 = 93; background 4 gives 44.
  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColorDepth::Colors16), ColorDepth::Colors16), "\x1b[0;93;44m");
  EXPECT_EQ(SgrFor(StyleFor(0x1E, ColorDepth::Colors8), ColorDepth::Colors8), "\x1b[0;1;33;44m");
  EXPECT_EQ(SgrFor(StyleFor(0xCE, ColorDepth::Colors16), ColorDepth::Colors16), "\x1b[0;5;93;41m");
}

struct MonoRow {
  std::uint8_t attr;
  const char* sgr;
  bool invisible;
};
// The four invisible bytes give a plain reset even with the blink or bright bit set, so only the
// flag tells them from 0x07. 0x71 comes out plain, though 0x70 is reversed and 0x01 underlined.
constexpr MonoRow kMono[] = {
    {0x07, "\x1b[0m", false},   {0x0F, "\x1b[0;1m", false},   {0x70, "\x1b[0;7m", false},
    {0x01, "\x1b[0;4m", false}, {0x09, "\x1b[0;1;4m", false}, {0x00, "\x1b[0m", true},
    {0x08, "\x1b[0m", true},    {0x80, "\x1b[0m", true},      {0x88, "\x1b[0m", true},
    {0x87, "\x1b[0;5m", false}, {0xF0, "\x1b[0;5;7m", false}, {0x1E, "\x1b[0;1m", false},
    {0x71, "\x1b[0m", false},
};

TEST(TerminalColors, MonoFollowsTheMonochromeDisplay) {
  for (const MonoRow& row : kMono) {
    SCOPED_TRACE(row.attr);
    const CellStyle style = StyleFor(row.attr, ColorDepth::Mono);
    EXPECT_EQ(style.invisible, row.invisible);
    // Mono styles name no colour; -1 leaves the terminal's own.
    EXPECT_EQ(style.fg, -1);
    EXPECT_EQ(style.bg, -1);
    EXPECT_EQ(SgrFor(style, ColorDepth::Mono), row.sgr);
  }
}

// From one style to the next only the parameters that differ, or a reset and the new style's
// own, whichever is shorter; nothing where the two look the same; a reset where the
// terminal's style is not known.
TEST(TerminalColors, SgrChangesOnlyWhatDiffers) {
  struct Row {
    const char* why;
    std::uint8_t from, to;
    ColorDepth depth;
    const char* sgr;
  };
  // This kMono hides the table of the same name inside this test.
  constexpr ColorDepth k256 = ColorDepth::Colors256, k16 = ColorDepth::Colors16,
                       k8 = ColorDepth::Colors8, kMono = ColorDepth::Mono;
  // Underline to bright would take 24;1, so the reset form 0;1 is shorter. Dropping only bright
  // takes 22, which beats 0;4.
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
    // Both styles are built at the row's depth, since one byte differs between depths: 0x1E is 227
    // on 19 at 256 colours but 11 on 4 at 16.
    const CellStyle from = StyleFor(row.from, row.depth);
    EXPECT_EQ(SgrChange(&from, StyleFor(row.to, row.depth), row.depth), row.sgr);
  }
  // With no known starting style even the default look needs a reset, here without the 0 that
  // SgrFor writes.
  EXPECT_EQ(SgrChange(nullptr, CellStyle{}, k256), "\x1b[m");
  EXPECT_EQ(SgrChange(nullptr, StyleFor(0x1E, k256), k256), "\x1b[0;38;5;227;48;5;19m");
  const CellStyle blue = StyleFor(0x1E, k256);
  EXPECT_EQ(SgrChange(&blue, CellStyle{}, k256), "\x1b[m");  // shorter than 39;49
}

}  // namespace
}  // namespace term
