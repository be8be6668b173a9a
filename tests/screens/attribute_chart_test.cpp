#include "screens/attribute_chart.h"

#include <gtest/gtest.h>

#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace {

struct ChartFixture {
  explicit ChartFixture(int columns = 80, int rows = 25, bool color = true)
      : display(columns, rows, color), screen(display, keys) {}
  testsupport::VirtualDisplay display;
  testsupport::ScriptedKeys keys;
  textui::Screen screen;
  textui::TextWindow chart;
};

TEST(AttributeChart, EveryInteriorCellShowsItsAttribute) {
  ChartFixture f;
  ASSERT_TRUE(screens::ShowAttributeChart(f.chart, f.screen));
  const term::CellGrid& g = f.screen.Grid();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int r = 1; r <= 8; ++r) {
    const int y = 13 + r;
    for (int j = 0; j < 16; ++j) {
      const auto attribute = static_cast<std::uint8_t>(16 * (r - 1) + j);
      const int x = 3 * j + 2;  // interior column 3j+1
      EXPECT_EQ(g.At(x, y), (term::Cell{' ', attribute})) << r << "," << j;
      EXPECT_EQ(g.At(x + 1, y), (term::Cell{static_cast<std::uint8_t>(kDigits[r - 1]), attribute}));
      EXPECT_EQ(g.At(x + 2, y), (term::Cell{static_cast<std::uint8_t>(kDigits[j]), attribute}));
    }
    // The sixteenth cell's trailing blank closes the row at screen column 50.
    EXPECT_EQ(g.At(50, y), (term::Cell{' ', static_cast<std::uint8_t>(16 * (r - 1) + 15)}));
  }
}

// A click finds the attribute a cell is drawn in, for every cell of the interior and the
// blank around its digits; the frame, the shadow and everything beyond give none.
TEST(AttributeChart, EveryCellOfTheInteriorNamesTheAttributeItShows) {
  ChartFixture f;
  ASSERT_TRUE(screens::ShowAttributeChart(f.chart, f.screen));
  const term::CellGrid& g = f.screen.Grid();
  for (int y = 0; y <= 26; ++y) {
    for (int x = 0; x <= 81; ++x) {
      const std::optional<std::uint8_t> at = screens::ChartAttributeAt(x, y);
      if (x >= 2 && x <= 50 && y >= 14 && y <= 21) {
        ASSERT_TRUE(at.has_value()) << x << "," << y;
        EXPECT_EQ(*at, g.At(x, y).attr) << x << "," << y;
      } else {
        EXPECT_FALSE(at.has_value()) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(screens::ChartAttributeAt(2, 14), 0x00);
  EXPECT_EQ(screens::ChartAttributeAt(50, 21), 0x7F);
}

TEST(AttributeChart, FrameAndShadowTakeTheOwnColorsByMode) {
  for (const bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "mono");
    ChartFixture f(80, 25, color);
    ASSERT_TRUE(screens::ShowAttributeChart(f.chart, f.screen));
    const term::CellGrid& g = f.screen.Grid();
    const std::uint8_t frame = color ? 0x13 : 0x07;
    const std::uint8_t shadow = color ? 0x08 : 0x0F;
    EXPECT_EQ(g.At(1, 13), (term::Cell{0xD5, frame}));
    EXPECT_EQ(g.At(1, 22), (term::Cell{0xD4, frame}));
    EXPECT_EQ(g.At(51, 13), (term::Cell{0xB8, frame}));
    EXPECT_EQ(g.At(51, 22), (term::Cell{0xBE, frame}));
    for (int x = 2; x <= 50; ++x) {
      EXPECT_EQ(g.At(x, 13), (term::Cell{0xCD, frame}));
      EXPECT_EQ(g.At(x, 22), (term::Cell{0xCD, frame}));
    }
    for (int y = 14; y <= 21; ++y) {
      EXPECT_EQ(g.At(1, y), (term::Cell{0xB3, frame}));
      EXPECT_EQ(g.At(51, y), (term::Cell{0xB3, frame}));
    }
    // The shadow keeps the characters under it (the terminal's own blanks here) and takes
    // pair 4, which the terminal must show: those cells are no longer its own.
    const term::Cell shaded{' ', shadow};
    for (int y = 14; y <= 22; ++y) {
      EXPECT_EQ(g.At(52, y), shaded);
      EXPECT_EQ(g.At(53, y), shaded);
      EXPECT_EQ(g.At(54, y), term::Cell::TerminalDefault());
    }
    for (int x = 3; x <= 53; ++x) EXPECT_EQ(g.At(x, 23), shaded);
    EXPECT_EQ(g.At(2, 23), term::Cell::TerminalDefault());
    // The cells are raw attributes in mono too.
    EXPECT_EQ(g.At(3, 14).attr, 0x00);
    EXPECT_EQ(g.At(50, 21).attr, 0x7F);
  }
}

TEST(AttributeChart, EraseGivesBackWhatWasThere) {
  ChartFixture f;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      f.screen.Grid().At(x, y) = term::Cell{static_cast<std::uint8_t>('a' + (x + y) % 26),
                                            static_cast<std::uint8_t>(x * y)};
  const term::CellGrid before = f.screen.Grid();
  ASSERT_TRUE(screens::ShowAttributeChart(f.chart, f.screen));
  // The shadow kept the characters under it.
  EXPECT_EQ(f.screen.Grid().At(53, 23).ch, before.At(53, 23).ch);
  f.chart.EraseWindow();
  EXPECT_EQ(f.screen.Grid(), before);
  f.chart.DisposeWindow();
}

TEST(AttributeChart, DoesNotOpenOnANarrowScreen) {
  for (const auto& [columns, rows] : {std::pair{50, 25}, std::pair{80, 21}, std::pair{40, 25}}) {
    ChartFixture f(columns, rows);
    const dos::InitResult shown = screens::ShowAttributeChart(f.chart, f.screen);
    EXPECT_FALSE(shown);
    EXPECT_EQ(shown.Status(), dos::kStatusOffScreen);
    EXPECT_TRUE(f.display.Frames().empty());
  }
  ChartFixture fits(51, 23);
  EXPECT_TRUE(screens::ShowAttributeChart(fits.chart, fits.screen));
}

}  // namespace
