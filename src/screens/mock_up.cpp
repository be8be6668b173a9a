#include "screens/mock_up.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace screens {
namespace {

// One cell, where the grid has it.
void Put(term::CellGrid& grid, int x, int y, std::uint8_t ch, std::uint8_t attr, bool mono) {
  if (grid.Contains(x, y)) grid.At(x, y) = term::Cell{ch, attr, false, mono};
}

// Writes text from column x of row y in attr, cut before column `end`.
void Write(term::CellGrid& grid, int x, int y, int end, std::string_view text, std::uint8_t attr,
           bool mono) {
  for (std::size_t i = 0; i < text.size() && x + static_cast<int>(i) < end; ++i)
    Put(grid, x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]), attr, mono);
}

// Blanks columns x1-x2 of row y in attr, then writes text from x1, cut at x2.
void Line(term::CellGrid& grid, int x1, int x2, int y, std::string_view text, std::uint8_t attr,
          bool mono) {
  Write(grid, x1, y, x2 + 1, std::string(static_cast<std::size_t>(std::max(x2 - x1 + 1, 0)), ' '),
        attr, mono);
  Write(grid, x1, y, x2 + 1, text, attr, mono);
}

// The frame as a window draws it by default (double lines top and bottom), with a text
// centred on its top and bottom lines by the window's header rule.
void Frame(term::CellGrid& grid, const textui::Rect& f, std::string_view title,
           std::string_view footer, std::uint8_t attr, bool mono) {
  const auto [ul, ll, ur, lr, top, bottom, left, right] = textui::kDefaultFrameChars;
  const auto put = [&](int x, int y, std::uint8_t ch) { Put(grid, x, y, ch, attr, mono); };
  for (int x = f.x1 + 1; x < f.x2; ++x) put(x, f.y1, top), put(x, f.y2, bottom);
  for (int y = f.y1 + 1; y < f.y2; ++y) put(f.x1, y, left), put(f.x2, y, right);
  put(f.x1, f.y1, ul), put(f.x1, f.y2, ll), put(f.x2, f.y1, ur), put(f.x2, f.y2, lr);
  const int width = f.x2 - f.x1 - 1;
  for (const auto& [text, y] : {std::pair{title, f.y1}, std::pair{footer, f.y2}}) {
    const int start = std::max(1, (width - static_cast<int>(text.size())) / 2 + 1);
    Write(grid, f.x1 + start, y, f.x2, text, attr, mono);
  }
}

}  // namespace

MockUpLook LookOf(colors::ColorsView block, bool mono) {
  const auto attr = [&](std::size_t part) {
    return block[2 * colors::kEditedPairs[part].pair + (mono ? 1 : 0)];
  };
  return {attr(0), attr(1), attr(2), attr(3), attr(4), mono};
}

void PaintMockUp(term::CellGrid& grid, const MockUp& m, const MockUpLook& look) {
  const textui::Rect& a = m.area;
  for (int y = a.y1; y < a.y2; ++y) {
    const auto line = static_cast<std::size_t>(y - a.y1);
    Line(grid, a.x1, a.x2, y, line < m.main_lines.size() ? m.main_lines[line] : "", look.main_text,
         look.mono);
  }
  Line(grid, a.x1, a.x2, a.y2, m.status, look.status_line, look.mono);

  const textui::Rect& w = m.window;
  Frame(grid, w, m.title, m.footer, look.window_border, look.mono);
  for (int y = w.y1 + 1; y < w.y2; ++y) {
    const int row = y - w.y1;
    const auto line = static_cast<std::size_t>(row - 1);
    Line(grid, w.x1 + 1, w.x2 - 1, y, line < m.window_lines.size() ? m.window_lines[line] : "",
         row == m.highlighted_line ? look.window_highlight : look.window_text, look.mono);
  }
}

}  // namespace screens
