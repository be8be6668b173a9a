// The header programs of their own include: its area in this binary, and its reading of an
// attribute on the terminal against the tool's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "huepatch.h"
#include "term/attribute_colors.h"
#include "term/cell_style.h"

// Every byte different (pair k: colour 0x20 + k, mono 0x80 + k), so a pair in the wrong place
// or the wrong half of a pair shows. Pair 25 keeps a leading zero in its colour byte.
HUEPATCH_AREA_ALL(0x2080, 0x2181, 0x2282, 0x2383, 0x2484, 0x2585, 0x2686, 0x2787, 0x2888, 0x2989,
                  0x2A8A, 0x2B8B, 0x2C8C, 0x2D8D, 0x2E8E, 0x2F8F, 0x3090, 0x3191, 0x3292, 0x3393,
                  0x3494, 0x3595, 0x3696, 0x3797, 0x3898, 0x0599, 0x3A9A, 0x3B9B, 0x3C9C, 0x3D9D,
                  0x3E9E);

namespace {

int ExpectedColor(int pair) {
  return pair == 25 ? 0x05 : 0x20 + pair;
}

TEST(HeaderArea, StandsInTheLayoutHuepatchSearchesFor) {
  EXPECT_EQ(sizeof huepatch_area, 84u);
  EXPECT_EQ(huepatch_area[0], 21);
  std::string id;
  for (int i = 1; i <= 21; ++i) id += static_cast<char>(huepatch_area[i]);
  EXPECT_EQ(id, std::string("WinColors") + " Config Area");
  for (int pair = 0; pair < HUEPATCH_PAIR_COUNT; ++pair) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(huepatch_area[22 + 2 * pair], ExpectedColor(pair));
    EXPECT_EQ(huepatch_area[22 + 2 * pair + 1], 0x80 + pair);
  }
}

TEST(HeaderArea, ReadsEachPairAndGivesSevenSevenOutsideTheBlock) {
  for (int pair = 0; pair < HUEPATCH_PAIR_COUNT; ++pair) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(huepatch_read_pair(pair).color, ExpectedColor(pair));
    EXPECT_EQ(huepatch_read_pair(pair).mono, 0x80 + pair);
  }
  for (int outside : {-1, 31, 1000}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(huepatch_read_pair(outside).color, 0x07);
    EXPECT_EQ(huepatch_read_pair(outside).mono, 0x07);
  }
  // What the file holds is read, not what was compiled in.
  huepatch_area[22 + 2 * HUEPATCH_STATUS_LINE] = 0x4E;
  EXPECT_EQ(huepatch_read_pair(HUEPATCH_STATUS_LINE).color, 0x4E);
  huepatch_area[22 + 2 * HUEPATCH_STATUS_LINE] = 0x23;
}

TEST(HeaderArea, NamesTheFivePairsTheWindowEdits) {
  EXPECT_EQ(HUEPATCH_MAIN_SCREEN_TEXT, 0);
  EXPECT_EQ(HUEPATCH_STATUS_LINE, 3);
  EXPECT_EQ(HUEPATCH_WINDOW_TEXT, 25);
  EXPECT_EQ(HUEPATCH_WINDOW_HIGHLIGHT, 26);
  EXPECT_EQ(HUEPATCH_WINDOW_BORDER, 27);
}

// The header names the window's pairs for programs in C, which cannot read the tool's table:
// a pair added to the table, or moved, needs its name in include/huepatch.h.
TEST(HeaderArea, ItsPairNamesAreTheWindowsTableInItsOrder) {
  const std::vector<int> named = {HUEPATCH_MAIN_SCREEN_TEXT, HUEPATCH_STATUS_LINE,
                                  HUEPATCH_WINDOW_TEXT, HUEPATCH_WINDOW_HIGHLIGHT,
                                  HUEPATCH_WINDOW_BORDER};
  std::vector<int> table;
  for (const colors::EditedPair& edited : colors::kEditedPairs)
    table.push_back(static_cast<int>(edited.pair));
  EXPECT_EQ(named, table);
}

struct Depths {
  huepatch_depth header;
  term::ColorDepth tool;
};
constexpr Depths kDepths[] = {{HUEPATCH_MONO, term::ColorDepth::Mono},
                              {HUEPATCH_COLORS8, term::ColorDepth::Colors8},
                              {HUEPATCH_COLORS16, term::ColorDepth::Colors16},
                              {HUEPATCH_COLORS256, term::ColorDepth::Colors256}};

// A program's colours look as HUEPATCH's preview shows them, for every attribute at every
// depth; where the preview shows no text, the program's text is concealed.
TEST(HeaderColors, EveryAttributeLooksAsInTheToolAtEveryDepth) {
  for (const Depths& depth : kDepths) {
    for (int attr = 0; attr < 256; ++attr) {
      SCOPED_TRACE(testing::Message()
                   << "attribute " << attr << " depth " << static_cast<int>(depth.tool));
      const auto byte = static_cast<unsigned char>(attr);
      const huepatch_style got = huepatch_style_for(byte, depth.header);
      const term::CellStyle want = term::StyleFor(byte, depth.tool);
      ASSERT_EQ(got.fg, want.fg);
      ASSERT_EQ(got.bg, want.bg);
      ASSERT_EQ(got.bold != 0, want.bold);
      ASSERT_EQ(got.underline != 0, want.underline);
      ASSERT_EQ(got.reverse != 0, want.reverse);
      ASSERT_EQ(got.blink != 0, want.blink);
      ASSERT_EQ(got.invisible != 0, want.invisible);

      char sgr[HUEPATCH_SGR_MAX];
      const int length = huepatch_sgr(byte, depth.header, sgr);
      const std::string tool_sgr = want.invisible ? "\x1b[0;8m" : term::SgrFor(want, depth.tool);
      ASSERT_EQ(std::string(sgr), tool_sgr);
      ASSERT_EQ(length, static_cast<int>(tool_sgr.size()));
    }
  }
}

TEST(HeaderColors, TheLongestSequenceFitsItsBuffer) {
  huepatch_style all = {255, 255, 1, 1, 1, 1, 1};
  char sgr[HUEPATCH_SGR_MAX];
  const int length = huepatch_style_sgr(all, HUEPATCH_COLORS256, sgr);
  EXPECT_EQ(std::string(sgr), "\x1b[0;8;1;4;5;7;38;5;255;48;5;255m");
  EXPECT_LT(length, HUEPATCH_SGR_MAX);
}

TEST(HeaderColors, APairShowsItsMonoByteOnAMonochromeTerminalOnly) {
  char sgr[HUEPATCH_SGR_MAX];
  // Pair 0 holds 20/80: green on black in colour; blinking, nothing to show, in mono.
  huepatch_pair_sgr(HUEPATCH_MAIN_SCREEN_TEXT, HUEPATCH_MONO, sgr);
  EXPECT_EQ(std::string(sgr), "\x1b[0;8m");
  huepatch_pair_sgr(HUEPATCH_MAIN_SCREEN_TEXT, HUEPATCH_COLORS16, sgr);
  EXPECT_EQ(std::string(sgr), "\x1b[0;30;42m");
  // Pair 25 holds 05/99: magenta on black; bright and blinking in mono.
  huepatch_pair_sgr(HUEPATCH_WINDOW_TEXT, HUEPATCH_COLORS256, sgr);
  EXPECT_EQ(std::string(sgr), "\x1b[0;38;5;127;48;5;16m");
  huepatch_pair_sgr(HUEPATCH_WINDOW_TEXT, HUEPATCH_MONO, sgr);
  EXPECT_EQ(std::string(sgr), "\x1b[0;1;5m");
}

// The tool decides its depth from terminfo's count and NO_COLOR; a program that passes the
// same count decides as it does.
TEST(HeaderColors, DepthFollowsTheColorCountAndNoColorAsInTheTool) {
  const char* saved = std::getenv("NO_COLOR");
  const std::string kept = saved != nullptr ? saved : "";
  for (const char* no_color : {static_cast<const char*>(nullptr), "", "1"}) {
    if (no_color == nullptr) {
      unsetenv("NO_COLOR");
    } else {
      setenv("NO_COLOR", no_color, 1);
    }
    const bool set = no_color != nullptr && no_color[0] != '\0';
    for (int colors : {-2, -1, 0, 2, 7, 8, 15, 16, 88, 255, 256, 16777216}) {
      SCOPED_TRACE(testing::Message()
                   << colors << " colours, NO_COLOR " << (no_color ? no_color : "unset"));
      const term::ColorDepth want = term::DepthFor(colors, set);
      bool matched = false;
      for (const Depths& depth : kDepths) {
        if (depth.tool == want) matched = huepatch_depth_for(colors) == depth.header;
      }
      EXPECT_TRUE(matched);
    }
  }
  if (saved != nullptr) {
    setenv("NO_COLOR", kept.c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
}

}  // namespace
