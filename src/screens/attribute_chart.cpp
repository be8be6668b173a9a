#include "screens/attribute_chart.h"

#include <algorithm>
#include <string>

#include "colors/config_area.h"
#include "term/hex_digits.h"

namespace screens {
namespace {

constexpr int kLeft = 2, kTop = 14, kRight = 50, kBottom = 21;
constexpr std::uint32_t kChartOptions = textui::kDefaultWindowOptions | textui::kWinFramed;
constexpr int kRows = 8, kCellsPerRow = 16, kCellStep = 3;

// " 3F ": the attribute's value as two upper-case digits between blanks.
std::string CellText(unsigned attribute) {
  return ' ' + term::TwoHexDigits(static_cast<std::uint8_t>(attribute)) + ' ';
}

}  // namespace

dos::InitResult ShowAttributeChart(textui::TextWindow& chart, textui::Screen& screen) {
  const dos::InitResult opened = chart.OpenWindow(
      screen, kLeft, kTop, kRight, kBottom, term::Palette(colors::OwnColorsBlock()), kChartOptions);
  if (!opened) return opened;
  chart.AddShadow(0, 0);  // a chart without its shadow is still a chart
  chart.DrawWindow();
  // Cells are four wide but three apart: each one's trailing blank is overwritten by the
  // next one's leading blank, and the last one closes the row at the interior's edge.
  unsigned attribute = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int cell = 0; cell < kCellsPerRow; ++cell, ++attribute) {
      chart.WriteInWindow(CellText(attribute), row, kCellStep * cell + 1,
                          static_cast<std::uint8_t>(attribute));
    }
  }
  return opened;
}

std::optional<std::uint8_t> ChartAttributeAt(int x, int y) {
  if (x < kLeft || x > kRight || y < kTop || y > kBottom) return std::nullopt;
  const int cell = std::min((x - kLeft) / kCellStep, kCellsPerRow - 1);
  return static_cast<std::uint8_t>(kCellsPerRow * (y - kTop) + cell);
}

}  // namespace screens
