#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace term {

// One PC text cell: a code page 437 character and a text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
//
// A cell that nothing has painted yet is the terminal's own: the terminal shows it blank in
// its own default colours, whatever its theme. Windows save and put back such cells as they
// are; painting any character or attribute makes the cell an ordinary one.
//
// A mono cell shows its attribute as a monochrome display does, on a colour terminal too,
// so that a colour attribute and its mono partner can be seen side by side.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool terminal_default = false;
  bool mono = false;

  static constexpr Cell TerminalDefault() { return Cell{' ', 0x07, true}; }
  static constexpr Cell Mono(std::uint8_t ch, std::uint8_t attr) {
    return Cell{ch, attr, false, true};
  }
  // Takes a new attribute and keeps its character (a shadow): an ordinary cell from then on.
  void Paint(std::uint8_t new_attr) {
    attr = new_attr;
    terminal_default = false;
    mono = false;
  }
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The text screen as plain data, every cell the terminal's own at first. Positions are
// 1-based, column first.
class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(Index(columns, rows), Cell::TerminalDefault()) {}

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Contains(int x, int y) const { return x >= 1 && y >= 1 && x <= columns_ && y <= rows_; }

  Cell& At(int x, int y) { return cells_[Index(x, y) - 1]; }
  const Cell& At(int x, int y) const { return cells_[Index(x, y) - 1]; }

  // Another size; the cells of the part both sizes share stay where they are, new ones are
  // the terminal's own.
  void Resize(int columns, int rows) {
    CellGrid resized(columns, rows);
    for (int y = 1; y <= std::min(rows, rows_); ++y)
      for (int x = 1; x <= std::min(columns, columns_); ++x) resized.At(x, y) = At(x, y);
    *this = std::move(resized);
  }

  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(x);
  }
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace term
