#pragma once
#include <array>
#include <functional>
#include <string>

#include "term/cell_style.h"
#include "term/cells.h"
#include "term/display.h"
#include "term/glyphs.h"

namespace term {

// What the frame encoder needs of the terminal, taken from terminfo (tests fill it by hand).
struct TerminalCaps {
  ColourDepth depth = ColourDepth::Colours256;
  bool utf8 = true;
  std::function<std::string(int row, int column)> move;  // 0-based cursor addressing
  std::string clear = "\x1b[H\x1b[2J";
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  std::string enter_line_drawing = "\x1b(0";
  std::string exit_line_drawing = "\x1b(B";
  std::array<char, 128> line_drawing{};  // vt100 letter -> the terminal's character; 0: none
  bool cursor_shapes = true;             // DECSCUSR
  bool last_cell_scrolls = false;        // auto margins without the xterm wrap delay
};

// DECSCUSR parameter of a cursor shape: the overtype cursor a steady underline, the insert
// cursor a steady block (thicker), 0 the terminal's own start shape.
int CursorStyleNumber(CursorShape shape);

// Turns successive grids into the bytes that bring the terminal from the last one to the
// next: only changed cells, cursor moves only where cheaper than rewriting a short gap.
class FrameEncoder {
 public:
  explicit FrameEncoder(TerminalCaps caps);

  // The bytes for the next frame; empty when nothing changed.
  std::string Frame(const CellGrid& grid, const CursorState& cursor);
  // Forgets what the terminal shows: the next frame hides the cursor, clears and sends
  // every cell.
  void Invalidate();
  // Cells beyond this size are not sent (a terminal made smaller than the grid).
  void SetClip(int columns, int rows) { clip_columns_ = columns, clip_rows_ = rows; }

 private:
  struct Pen {
    int row = -1, column = -1;  // 0-based; -1 unknown
    std::string sgr;            // empty: unknown
    bool line_drawing = false;
  };
  void AppendCell(std::string& out, Pen& pen, const Cell& cell) const;
  void MoveTo(std::string& out, Pen& pen, const CellGrid& grid, int row, int column) const;

  TerminalCaps caps_;
  // Per attribute and per character, worked out once: a frame touches thousands of cells.
  // Attributes are looked up by their look: [0] the terminal's, [1] the monochrome one.
  std::array<std::array<std::string, 256>, 2> sgr_;
  std::string default_sgr_;  // the terminal's own colours, for its own cells
  std::array<std::array<bool, 256>, 2> invisible_{};
  std::array<Glyph, 256> glyphs_;
  CellGrid last_;
  bool full_ = true;
  Pen pen_;
  // Shown, or not known to be hidden (after Invalidate); the take-over sequence hides it.
  bool cursor_may_show_ = false;
  CursorShape shape_sent_ = CursorShape::Hidden;
  int clip_columns_ = 1 << 16, clip_rows_ = 1 << 16;
};

}  // namespace term
