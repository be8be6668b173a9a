#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "term/cell_style.h"
#include "term/cells.h"
#include "term/display.h"
#include "term/glyphs.h"

namespace term {

// What the frame encoder needs of the terminal, taken from terminfo (tests fill it by hand).
// An empty string or function is a capability the terminal lacks.
struct TerminalCaps {
  ColorDepth depth = ColorDepth::Colors256;
  bool utf8 = true;
  std::function<std::string(int row, int column)> move;   // 0-based cursor addressing
  std::function<std::string(int column)> move_to_column;  // hpa, 0-based
  std::function<std::string(int row)> move_to_row;        // vpa, 0-based
  std::function<std::string(int count)> move_right;       // cuf
  std::string carriage_return = "\r";
  std::string back_one;    // cub1
  std::string erase_line;  // el: to the end of the line, the cursor stays
  std::function<std::string(int count)> erase_cells;  // ech, the cursor stays
  // What follows one character to make `count` of it in all (rep without its character).
  std::function<std::string(int count)> repeat;
  bool erase_in_color = false;  // bce: erased cells take the background colour set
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
// next. It keeps what the terminal shows, as glyphs and styles, so a cell whose attribute
// changed but whose look did not is not sent again; colours change by the SGR parameters
// that differ; runs of one look are repeated or erased where the terminal can, and cursor
// moves are the cheapest the terminal offers, or rewrites of a short gap.
class FrameEncoder {
 public:
  explicit FrameEncoder(TerminalCaps caps);

  // The bytes for the next frame; empty when nothing changed.
  std::string Frame(const CellGrid& grid, const CursorState& cursor);
  // Forgets what the terminal shows: the next frame hides the cursor, clears and sends
  // every cell.
  void Invalidate();
  // The terminal's size: cells beyond it are not sent (a terminal made smaller than the
  // grid), and beyond a narrower grid it shows its own blank cells.
  void SetClip(int columns, int rows) { clip_columns_ = columns, clip_rows_ = rows; }

 private:
  // A cell as the terminal shows it: indices into glyphs_ and styles_.
  struct Look {
    std::uint16_t glyph = 0xFFFF, style = 0xFFFF;  // 0xFFFF: not known
    friend bool operator==(const Look&, const Look&) = default;
  };
  struct Pen {
    int row = -1, column = -1;  // 0-based; -1 unknown
    int style = -1;             // into styles_; -1 unknown
    bool line_drawing = false;
  };
  // One frame's work on one row: the looks wanted and those the terminal shows.
  struct Row {
    int y = 0;        // 0-based
    int columns = 0;  // cells of the row on the terminal
    int end = 0;      // columns this frame may write on it
    const Look* want = nullptr;
    Look* shown = nullptr;
  };

  Look LookOf(const Cell& cell) const;

  enum class Way : std::uint8_t { Skip, Write, Repeat, EraseCells, EraseLine };
  struct RunPlan {
    Way way;
    int covered;  // cells the way brings to the look wanted
  };

  void EncodeRow(std::string& out, const Row& row);
  RunPlan PlanRun(const Row& row, int x) const;
  // Sends the run of cells of one look from column x; gives the cells it covered.
  int WriteRun(std::string& out, const Row& row, int x);
  bool Erasable(const Look& look) const;
  void SetStyle(std::string& out, int style);
  void AppendGlyph(std::string& out, std::uint16_t glyph);
  void Advance(int cells);
  std::string CheapestMove(int row, int column) const;
  void MoveTo(std::string& out, const Row& row, int column);
  void PlaceCursor(std::string& out, const CursorState& cursor, int columns, int rows);

  TerminalCaps caps_;
  std::vector<CellStyle> styles_;
  std::vector<Glyph> glyphs_;
  // Per attribute, worked out once: [0] the terminal's look, [1] the monochrome one.
  std::array<std::array<std::uint16_t, 256>, 2> style_of_{};
  std::array<std::array<bool, 256>, 2> invisible_{};
  std::array<std::uint16_t, 256> glyph_of_{};
  std::uint16_t default_style_ = 0;
  std::uint16_t blank_ = 0;  // the space's glyph
  int columns_ = 0, rows_ = 0;
  std::vector<Look> shown_;  // what the terminal shows, row by row
  std::vector<Look> want_;
  bool full_ = true;
  bool jumped_ = false;  // this frame moved the cursor away from where it showed
  Pen pen_;
  // Shown, or not known to be hidden (after Invalidate); the take-over sequence hides it.
  bool cursor_may_show_ = false;
  CursorShape shape_sent_ = CursorShape::Hidden;
  int clip_columns_ = 1 << 16, clip_rows_ = 1 << 16;
};

}  // namespace term
