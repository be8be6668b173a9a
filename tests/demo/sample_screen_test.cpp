#include "demo/sample_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "demo/demo_area.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"
#include "term/hex_digits.h"

namespace {

using testsupport::ScriptedKeys;
using testsupport::VirtualDisplay;

// Every byte different, so a cell painted from the wrong pair or the wrong half of a pair
// shows; pair 25's colour byte needs its leading zero.
colors::ColorsBlock DistinctBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x20 + i);
  block[50] = 0x0A;
  return block;
}

std::string RowText(const term::CellGrid& grid, int y) {
  std::string text;
  for (int x = 1; x <= grid.Columns(); ++x) text += static_cast<char>(grid.At(x, y).ch);
  return text;
}

struct Found {
  int x = 0, y = 0;
};
Found FindChar(const term::CellGrid& grid, std::uint8_t ch) {
  for (int y = 1; y <= grid.Rows(); ++y)
    for (int x = 1; x <= grid.Columns(); ++x)
      if (grid.At(x, y).ch == ch) return {x, y};
  return {};
}

class SampleScreenTest : public testing::TestWithParam<bool> {
 protected:
  bool Color() const { return GetParam(); }
  std::uint8_t Attr(std::size_t pair) const {
    return Color() ? block_[2 * pair] : block_[2 * pair + 1];
  }

  colors::ColorsBlock block_ = DistinctBlock();
};

TEST_P(SampleScreenTest, PaintsEachPartInItsPairAndShowsTheValues) {
  VirtualDisplay display(80, 25, Color());
  ScriptedKeys keys({term::Key::Character('x')});
  textui::Screen screen(display, keys);
  ASSERT_TRUE(demo::ShowUntilKey(screen, block_));

  ASSERT_FALSE(display.Frames().empty());
  const term::CellGrid& grid = display.Frames().back().grid;

  // Nothing on the screen has a colour outside the five pairs.
  const std::set<std::uint8_t> five{Attr(0), Attr(3), Attr(25), Attr(26), Attr(27)};
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_TRUE(five.count(grid.At(x, y).attr)) << "cell " << x << "," << y;

  EXPECT_EQ(grid.At(1, 1).attr, Attr(0));
  EXPECT_EQ(grid.At(80, 24).attr, Attr(0));
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(grid.At(x, 25).attr, Attr(3)) << "status " << x;
  const std::string status = RowText(grid, 25);
  EXPECT_NE(status.find("Status Line 26 / 27"), std::string::npos) << status;
  EXPECT_NE(status.find(Color() ? "colour bytes" : "mono bytes"), std::string::npos);
  EXPECT_NE(status.find("press any key"), std::string::npos);

  // The window: frame and headers in the border pair, interior in the text pair except the
  // highlighted line, which is highlighted across the whole interior.
  const Found ul = FindChar(grid, 0xD5);
  const Found lr = FindChar(grid, 0xBE);
  ASSERT_GT(ul.x, 0);
  ASSERT_EQ(lr.x - ul.x + 1, demo::kMinColumns);
  ASSERT_EQ(lr.y - ul.y + 1, 11);
  EXPECT_NE(RowText(grid, ul.y).find(" Sample Window "), std::string::npos);
  EXPECT_NE(RowText(grid, lr.y).find(" press any key "), std::string::npos);
  int highlighted_rows = 0;
  for (int y = ul.y; y <= lr.y; ++y) {
    const bool border_row = y == ul.y || y == lr.y;
    const bool highlight = RowText(grid, y).find("Window Highlight") != std::string::npos;
    highlighted_rows += highlight ? 1 : 0;
    for (int x = ul.x; x <= lr.x; ++x) {
      const bool border = border_row || x == ul.x || x == lr.x;
      ASSERT_EQ(grid.At(x, y).attr, border      ? Attr(27)
                                    : highlight ? Attr(26)
                                                : Attr(25))
          << "cell " << x << "," << y;
    }
  }
  EXPECT_EQ(highlighted_rows, 1);

  // Each label's row shows the values of its pair, colour then mono.
  const std::pair<const char*, std::size_t> labels[] = {{"Main Screen Text", 0},
                                                        {"Status Line ", 3},
                                                        {"Window Text", 25},
                                                        {"Window Highlight", 26},
                                                        {"Window Border", 27}};
  for (const auto& [label, pair] : labels) {
    bool seen = false;
    for (int y = ul.y + 1; y < lr.y; ++y) {
      const std::string row = RowText(grid, y).substr(ul.x, demo::kMinColumns - 2);
      const std::size_t at = row.find(label);
      if (at == std::string::npos) continue;
      seen = true;
      const std::string expected = term::TwoHexDigits(block_[2 * pair]) + "       " +
                                   term::TwoHexDigits(block_[2 * pair + 1]);
      EXPECT_NE(row.find(expected, at), std::string::npos) << row;
    }
    EXPECT_TRUE(seen) << label;
  }

  // One key ends it, and the display is given back as it was.
  EXPECT_EQ(keys.Reads(), 1u);
  EXPECT_EQ(display.Releases(), 1);
  EXPECT_FALSE(display.Taken());
  EXPECT_EQ(display.Visible(), term::CellGrid(80, 25));
}

// With the colours the demo is built with, its highlighted line stands out from the rest of
// the window's text, which is what step 2 of the demo asks the user to look at.
TEST_P(SampleScreenTest, ItsOwnColorsShowTheHighlightedLine) {
  VirtualDisplay display(80, 25, Color());
  ScriptedKeys keys({term::Key::Character('x')});
  textui::Screen screen(display, keys);
  ASSERT_TRUE(demo::ShowUntilKey(screen, demo::DemoColorsBlock()));
  ASSERT_FALSE(display.Frames().empty());
  const term::CellGrid& grid = display.Frames().back().grid;

  // The labels inside the window's frame (the introduction above it names them too).
  const Found ul = FindChar(grid, 0xD5);
  const Found lr = FindChar(grid, 0xBE);
  ASSERT_GT(ul.x, 0);
  auto attr_of_row = [&](const char* label) -> int {
    for (int y = ul.y + 1; y < lr.y; ++y) {
      const std::size_t at = RowText(grid, y).find(label, static_cast<std::size_t>(ul.x));
      if (at != std::string::npos) return grid.At(static_cast<int>(at) + 1, y).attr;
    }
    return -1;
  };
  const int text = attr_of_row("Window Text");
  const int highlight = attr_of_row("Window Highlight");
  ASSERT_GE(text, 0);
  ASSERT_GE(highlight, 0);
  EXPECT_NE(highlight, text);
}

INSTANTIATE_TEST_SUITE_P(ColorAndMono, SampleScreenTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Colour" : "Mono"; });

TEST(SampleScreenSize, RefusesAScreenTooSmallWithoutDrawingAndFitsTheSmallestOne) {
  const colors::ColorsBlock block = DistinctBlock();
  struct Case {
    int columns, rows;
    bool fits;
  };
  for (const Case c : {Case{demo::kMinColumns - 1, 25, false}, Case{80, demo::kMinRows - 1, false},
                       Case{demo::kMinColumns, demo::kMinRows, true}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    VirtualDisplay display(c.columns, c.rows);
    ScriptedKeys keys({term::Key::Character(' ')});
    textui::Screen screen(display, keys);
    EXPECT_EQ(demo::ShowUntilKey(screen, block), c.fits);
    EXPECT_EQ(keys.Reads(), c.fits ? 1u : 0u);
    EXPECT_EQ(display.Frames().empty(), !c.fits);
    EXPECT_FALSE(display.Taken());
    if (!c.fits) continue;
    const term::CellGrid& grid = display.Frames().back().grid;
    // The whole frame fits above the status line.
    const Found ul = FindChar(grid, 0xD5);
    const Found lr = FindChar(grid, 0xBE);
    EXPECT_EQ(ul.x, 1);
    EXPECT_EQ(ul.y, 1);
    EXPECT_EQ(lr.x, c.columns);
    EXPECT_EQ(lr.y, c.rows - 2);
  }
  EXPECT_EQ(demo::TooSmallMessage(),
            "Screen too small: HUEDEMO needs at least 42 columns and 13 rows");
}

}  // namespace
