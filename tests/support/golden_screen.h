#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "dos/dos_text.h"
#include "term/cells.h"

namespace testsupport {

// The letter that stands for each attribute byte in a golden screen.
using AttrLegend = std::map<std::uint8_t, char>;

// Columns x1-x2 of rows y1-y2 of a grid as text, two lines a row: the characters (code page
// 437 as UTF-8), then one letter a cell naming its attribute by the legend ('?' for one it
// lacks). Mono cells take their letters from the mono legend, and the terminal's own cells
// show as a blank. A whole screen compares as one string, and a failure shows where it
// differs.
inline std::string GoldenRows(const term::CellGrid& grid, int x1, int y1, int x2, int y2,
                              const AttrLegend& legend, const AttrLegend& mono_legend = {}) {
  std::string out;
  for (int y = y1; y <= y2; ++y) {
    std::string chars;
    std::string attrs;
    for (int x = x1; x <= x2; ++x) {
      const term::Cell& cell = grid.At(x, y);
      chars += static_cast<char>(cell.ch);
      const AttrLegend& letters = cell.mono ? mono_legend : legend;
      const auto letter = letters.find(cell.attr);
      attrs += cell.terminal_default ? ' ' : letter == letters.end() ? '?' : letter->second;
    }
    out += dos::Cp437ToUtf8(chars) + "\n" + attrs + "\n";
  }
  return out;
}

}  // namespace testsupport
