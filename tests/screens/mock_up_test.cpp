#include "screens/mock_up.h"

#include <gtest/gtest.h>

#include <array>

#include "support/golden_screen.h"

namespace {

// A mock-up smaller than its texts, on a grid of other cells: every part in its own
// attribute, each text cut where its part ends, the title cut before the frame's corner, the
// highlighted line highlighted across, and nothing painted outside the area. In the mono look
// every cell is a mono cell with the same attributes.
TEST(MockUp, PaintsEachPartInItsAttributeAndCutsTextsToFit) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    term::CellGrid grid(20, 9);
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 20; ++x) grid.At(x, y) = term::Cell{'x', 0x07};
    screens::MockUp m;
    m.area = {2, 2, 17, 8};
    m.main_lines = {" Main Screen Text"};
    m.status = " Status Line";
    m.window = {4, 3, 15, 6};
    m.title = " Window Border ";
    m.window_lines = {" Window Text", " Window Highlight"};
    m.highlighted_line = 2;
    screens::PaintMockUp(grid, m, {0x1E, 0x30, 0x1F, 0x2F, 0x1B, mono});

    const testsupport::AttrLegend parts{
        {0x1E, 'm'}, {0x30, 's'}, {0x1F, 't'}, {0x2F, 'h'}, {0x1B, 'b'}};
    testsupport::AttrLegend legend{{0x07, '.'}};
    if (!mono) legend.insert(parts.begin(), parts.end());
    EXPECT_EQ(testsupport::GoldenRows(grid, 1, 1, 20, 9, legend,
                                      mono ? parts : testsupport::AttrLegend{}),
              "xxxxxxxxxxxxxxxxxxxx\n"
              "....................\n"
              "x Main Screen Texxxx\n"
              ".mmmmmmmmmmmmmmmm...\n"
              "x  ╒ Window Bo╕  xxx\n"
              ".mmbbbbbbbbbbbbmm...\n"
              "x  │ Window Te│  xxx\n"
              ".mmbttttttttttbmm...\n"
              "x  │ Window Hi│  xxx\n"
              ".mmbhhhhhhhhhhbmm...\n"
              "x  ╘══════════╛  xxx\n"
              ".mmbbbbbbbbbbbbmm...\n"
              "x                xxx\n"
              ".mmmmmmmmmmmmmmmm...\n"
              "x Status Line    xxx\n"
              ".ssssssssssssssss...\n"
              "xxxxxxxxxxxxxxxxxxxx\n"
              "....................\n");
  }
}

// A note follows its part's text in mono cells of its own look, on the colour look and the
// mono one alike, and is cut where its part ends; the title is centred with its note, and the
// title's closing blank follows the note. Only the first window line not highlighted and the
// highlighted one get the window's notes.
TEST(MockUp, NotesFollowTheirPartsInTheirOwnLookAndAreCutToFit) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    term::CellGrid grid(24, 9);
    screens::MockUp m;
    m.area = {1, 1, 24, 9};
    m.main_lines = {" Main", " More"};
    m.status = " Status Line";
    m.window = {2, 2, 23, 6};
    m.title = " Border ";
    m.window_lines = {" Text", " Hi", " Text"};
    m.highlighted_line = 2;
    m.notes = {
        {{"<m>", 0x07}, {"<status-note>", 0x70}, {"<t>", 0x07}, {"<h>", 0x70}, {"<b>", 0x07}}};
    screens::PaintMockUp(grid, m, {0x1E, 0x30, 0x1F, 0x2F, 0x1B, mono});

    const testsupport::AttrLegend parts{
        {0x1E, 'm'}, {0x30, 's'}, {0x1F, 't'}, {0x2F, 'h'}, {0x1B, 'b'}};
    testsupport::AttrLegend mono_legend{{0x07, '-'}, {0x70, 'R'}};
    if (mono) mono_legend.insert(parts.begin(), parts.end());
    EXPECT_EQ(testsupport::GoldenRows(grid, 1, 1, 24, 9, mono ? testsupport::AttrLegend{} : parts,
                                      mono_legend),
              " Main<m>                \n"
              "mmmmm---mmmmmmmmmmmmmmmm\n"
              " ╒════ Border<b> ═════╕ \n"
              "mbbbbbbbbbbbb---bbbbbbbm\n"
              " │ Text<t>            │ \n"
              "mbttttt---ttttttttttttbm\n"
              " │ Hi<h>              │ \n"
              "mbhhhRRRhhhhhhhhhhhhhhbm\n"
              " │ Text               │ \n"
              "mbttttttttttttttttttttbm\n"
              " ╘════════════════════╛ \n"
              "mbbbbbbbbbbbbbbbbbbbbbbm\n"
              "                        \n"
              "mmmmmmmmmmmmmmmmmmmmmmmm\n"
              "                        \n"
              "mmmmmmmmmmmmmmmmmmmmmmmm\n"
              " Status Line<status-note\n"
              "ssssssssssssRRRRRRRRRRRR\n");
  }
}

// The look of a colors block: the five edited pairs, colour bytes or mono bytes.
TEST(MockUp, TheLookOfABlockIsItsFiveEditedPairs) {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
  const screens::MockUpLook color = screens::LookOf(block, false);
  const screens::MockUpLook mono = screens::LookOf(block, true);
  EXPECT_EQ(color.attrs, (std::array<std::uint8_t, 5>{0, 6, 50, 52, 54}));
  EXPECT_FALSE(color.mono);
  EXPECT_EQ(mono.attrs, (std::array<std::uint8_t, 5>{1, 7, 51, 53, 55}));
  EXPECT_TRUE(mono.mono);
}

}  // namespace
