#pragma once
#include <cstdint>
#include <vector>

namespace host {

// One PC text cell: a code page 437 character and a text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The text screen as plain data. Positions are 1-based, column first.
class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int columns, int rows) : columns_(columns), rows_(rows), cells_(Index(columns, rows)) {}

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Contains(int x, int y) const { return x >= 1 && y >= 1 && x <= columns_ && y <= rows_; }

  Cell& At(int x, int y) { return cells_[Index(x, y) - 1]; }
  const Cell& At(int x, int y) const { return cells_[Index(x, y) - 1]; }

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

}  // namespace host
