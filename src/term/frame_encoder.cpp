#include "term/frame_encoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace term {

int CursorStyleNumber(CursorShape shape) {
  switch (shape) {
    case CursorShape::Overtype:
      return 4;
    case CursorShape::Insert:
      return 2;
    default:
      return 0;
  }
}

FrameEncoder::FrameEncoder(TerminalCaps caps)
    : caps_(std::move(caps)), default_sgr_(SgrFor(CellStyle{}, caps_.depth)) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto index = static_cast<std::size_t>(byte);
    const auto attr = static_cast<std::uint8_t>(byte);
    for (const bool mono : {false, true}) {
      const CellStyle style = StyleFor(attr, mono ? ColourDepth::Mono : caps_.depth);
      sgr_[mono][index] = SgrFor(style, caps_.depth);
      invisible_[mono][index] = style.invisible;
    }
    glyphs_[index] = GlyphFor(attr, caps_.utf8);
  }
}

void FrameEncoder::Invalidate() {
  full_ = true;
  cursor_may_show_ = true;  // whatever the terminal did meanwhile: the next frame hides it
  shape_sent_ = CursorShape::Hidden;
}

void FrameEncoder::AppendCell(std::string& out, Pen& pen, const Cell& cell) const {
  const std::string& sgr = cell.terminal_default ? default_sgr_ : sgr_[cell.mono][cell.attr];
  if (sgr != pen.sgr) {
    out += sgr;
    pen.sgr = sgr;
  }
  const Glyph& glyph =
      cell.terminal_default || invisible_[cell.mono][cell.attr] ? glyphs_[' '] : glyphs_[cell.ch];
  char drawn = 0;
  if (glyph.line_drawing) {
    const auto letter = static_cast<unsigned char>(glyph.text[0]);
    drawn = caps_.line_drawing[letter];
    if (drawn == 0) {  // the terminal lacks this one: its ASCII look-alike
      out += pen.line_drawing ? caps_.exit_line_drawing : "";
      pen.line_drawing = false;
      out += AsciiLineDrawing()[letter];
    } else {
      out += pen.line_drawing ? "" : caps_.enter_line_drawing;
      pen.line_drawing = true;
      out += drawn;
    }
  } else {
    out += pen.line_drawing ? caps_.exit_line_drawing : "";
    pen.line_drawing = false;
    out += glyph.text;
  }
  // Past the last column the terminal's cursor waits to wrap: its place is unknown.
  if (++pen.column >= last_.Columns() || pen.column >= clip_columns_) pen.row = pen.column = -1;
}

void FrameEncoder::MoveTo(std::string& out, Pen& pen, const CellGrid& grid, int row,
                          int column) const {
  if (pen.row == row && pen.column == column) return;
  std::string move = caps_.move(row, column);
  if (pen.row == row && pen.column >= 0 && pen.column < column && column - pen.column <= 8) {
    // A short gap of unchanged cells may cost less to rewrite than to jump over.
    Pen trial = pen;
    std::string gap;
    while (trial.column < column) AppendCell(gap, trial, grid.At(trial.column + 1, row + 1));
    if (trial.line_drawing) gap += caps_.exit_line_drawing, trial.line_drawing = false;
    if (gap.size() <= move.size() && trial.row == row) {
      out += gap;
      pen = std::move(trial);
      return;
    }
  }
  if (pen.line_drawing) out += caps_.exit_line_drawing, pen.line_drawing = false;
  out += move;
  pen.row = row;
  pen.column = column;
}

std::string FrameEncoder::Frame(const CellGrid& grid, const CursorState& cursor) {
  if (grid.Columns() != last_.Columns() || grid.Rows() != last_.Rows()) full_ = true;
  const bool full = full_;
  if (full) pen_ = Pen{0, 0, "", false};  // where the clear leaves it
  const CellGrid previous = std::exchange(last_, grid);

  std::string cells;
  const int rows = std::min(grid.Rows(), clip_rows_);
  const int columns = std::min(grid.Columns(), clip_columns_);
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) {
      // After the clear the terminal's own cells are there already.
      const Cell& cell = grid.At(x, y);
      if (full ? cell.terminal_default : cell == previous.At(x, y)) continue;
      // Writing the very last cell would scroll a terminal that wraps at once.
      if (caps_.last_cell_scrolls && x == columns && y == rows) continue;
      MoveTo(cells, pen_, grid, y - 1, x - 1);
      AppendCell(cells, pen_, cell);
    }
  }
  if (pen_.line_drawing) cells += caps_.exit_line_drawing, pen_.line_drawing = false;

  // The cursor is never seen racing over the screen while cells are written, and never seen
  // anywhere but in the field: hidden before the clear or any cell, shown again only in a
  // field that is on the terminal.
  std::string out;
  if ((full || !cells.empty()) && cursor_may_show_) {
    out += caps_.hide_cursor;
    cursor_may_show_ = false;
  }
  if (full) out += default_sgr_ + caps_.clear;  // what is not sent is blank in its colours
  out += cells;

  const bool show = cursor.shape != CursorShape::Hidden && cursor.x >= 1 && cursor.y >= 1 &&
                    cursor.x <= columns && cursor.y <= rows;
  if (show) {
    MoveTo(out, pen_, grid, cursor.y - 1, cursor.x - 1);
    if (caps_.cursor_shapes && cursor.shape != shape_sent_) {
      out += "\x1b[" + std::to_string(CursorStyleNumber(cursor.shape)) + " q";
      shape_sent_ = cursor.shape;
    }
    if (!cursor_may_show_) out += caps_.show_cursor, cursor_may_show_ = true;
  } else if (cursor_may_show_) {
    out += caps_.hide_cursor;
    cursor_may_show_ = false;
  }
  full_ = false;
  return out;
}

}  // namespace term
