#include "term/frame_encoder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "term/attribute_colors.h"

namespace term {
namespace {

constexpr int kLongestRewrittenGap = 8;
constexpr int kLongestBackspaces = 4;

bool Plain(const CellStyle& style) {
  return !style.bold && !style.underline && !style.blink && !style.reverse;
}

void TakeShorter(std::string& best, std::string candidate) {
  if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
}

// Where a value is in a table of distinct ones; a new one is added at the end.
template <typename T>
std::uint16_t IndexIn(std::vector<T>& table, const T& value) {
  const auto found = std::find(table.begin(), table.end(), value);
  if (found != table.end()) return static_cast<std::uint16_t>(found - table.begin());
  table.push_back(value);
  return static_cast<std::uint16_t>(table.size() - 1);
}

}  // namespace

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

FrameEncoder::FrameEncoder(TerminalCaps caps) : caps_(std::move(caps)) {
  default_style_ = IndexIn(styles_, CellStyle{});
  for (int byte = 0; byte < 256; ++byte) {
    const auto index = static_cast<std::size_t>(byte);
    const auto attr = static_cast<std::uint8_t>(byte);
    for (const bool mono : {false, true}) {
      const CellStyle style = StyleFor(attr, mono ? ColorDepth::Mono : caps_.depth);
      invisible_[mono][index] = style.invisible;
      style_of_[mono][index] = style.invisible ? default_style_ : IndexIn(styles_, style);
    }
    Glyph glyph = GlyphFor(attr, caps_.utf8);
    if (glyph.line_drawing) {
      const auto letter = static_cast<unsigned char>(glyph.text[0]);
      const char drawn = caps_.line_drawing[letter];
      // A terminal that lacks this one gets its ASCII look-alike.
      glyph = drawn != 0 ? Glyph{std::string(1, drawn), true}
                         : Glyph{std::string(1, AsciiLineDrawing()[letter]), false};
    }
    glyph_of_[index] = IndexIn(glyphs_, glyph);
  }
  blank_ = glyph_of_[' '];
}

FrameEncoder::Look FrameEncoder::LookOf(const Cell& cell) const {
  if (cell.terminal_default || invisible_[cell.mono][cell.attr]) return {blank_, default_style_};
  return {glyph_of_[cell.ch], style_of_[cell.mono][cell.attr]};
}

void FrameEncoder::Invalidate() {
  full_ = true;
  cursor_may_show_ = true;  // whatever the terminal did meanwhile: the next frame hides it
  shape_sent_ = CursorShape::Hidden;
}

void FrameEncoder::SetStyle(std::string& out, int style) {
  if (pen_.style == style) return;
  const CellStyle* from = pen_.style < 0 ? nullptr : &styles_[static_cast<std::size_t>(pen_.style)];
  out += SgrChange(from, styles_[static_cast<std::size_t>(style)], caps_.depth);
  pen_.style = style;
}

void FrameEncoder::AppendGlyph(std::string& out, std::uint16_t glyph) {
  const Glyph& drawn = glyphs_[glyph];
  if (drawn.line_drawing != pen_.line_drawing) {
    out += drawn.line_drawing ? caps_.enter_line_drawing : caps_.exit_line_drawing;
    pen_.line_drawing = drawn.line_drawing;
  }
  out += drawn.text;
}

void FrameEncoder::Advance(int cells) {
  pen_.column += cells;
  // Past the last column the terminal's cursor waits to wrap: its place is unknown.
  if (pen_.column >= columns_ || pen_.column >= clip_columns_) pen_.row = pen_.column = -1;
}

std::string FrameEncoder::CheapestMove(int row, int column) const {
  std::string best = caps_.move(row, column);
  if (pen_.row == row && pen_.column >= 0) {
    if (column == 0) TakeShorter(best, caps_.carriage_return);
    if (caps_.move_to_column) TakeShorter(best, caps_.move_to_column(column));
    if (caps_.move_right && column > pen_.column)
      TakeShorter(best, caps_.move_right(column - pen_.column));
    const int back = pen_.column - column;
    if (!caps_.back_one.empty() && back > 0 && back <= kLongestBackspaces) {
      std::string backs;
      for (int step = 0; step < back; ++step) backs += caps_.back_one;
      TakeShorter(best, std::move(backs));
    }
  }
  if (pen_.column == column && pen_.row >= 0 && caps_.move_to_row)
    TakeShorter(best, caps_.move_to_row(row));
  return best;
}

void FrameEncoder::MoveTo(std::string& out, const Row& row, int column) {
  if (pen_.row == row.y && pen_.column == column) return;
  // Rewriting the gap changes the pen's style, never its place: the move is priced once.
  std::string move = CheapestMove(row.y, column);
  if (pen_.row == row.y && pen_.column >= 0 && pen_.column < column &&
      column - pen_.column <= kLongestRewrittenGap) {
    // A short gap of unchanged cells may cost less to rewrite than to jump over.
    const Pen before = pen_;
    std::string gap;
    for (int x = pen_.column; x < column; ++x) {
      SetStyle(gap, row.want[x].style);
      AppendGlyph(gap, row.want[x].glyph);
    }
    if (gap.size() <= move.size()) {
      out += gap;
      pen_.column = column;
      return;
    }
    pen_ = before;
  }
  out += move;
  pen_.row = row.y;
  pen_.column = column;
  jumped_ = true;
}

bool FrameEncoder::Erasable(const Look& look) const {
  const CellStyle& style = styles_[look.style];
  return look.glyph == blank_ && Plain(style) &&
         (caps_.erase_in_color || look.style == default_style_);
}

// The choices for a run of cells of one look, of which the first `needed` must be sent:
// write each, write one and repeat it, erase them (the cursor stays), or erase to the end of
// the line when the run reaches it. The cheapest wins; each sets the same style first.
FrameEncoder::RunPlan FrameEncoder::PlanRun(const Row& row, int x) const {
  const Look look = row.want[x];
  int run = 1;
  while (x + run < row.columns && row.want[x + run] == look) ++run;
  int needed = 0;
  for (int i = 0; i < run; ++i)
    if (row.shown[x + i] != look) needed = i + 1;
  const int writable = std::clamp(row.end - x, 0, needed);
  const bool erasable = Erasable(look);
  // An erase to the end of the line goes to the terminal's edge, which may lie past the
  // grid's or past the size the terminal reports: only the terminal's own blank may go there.
  const bool to_end = x + run == row.columns && look.style == default_style_;

  RunPlan plan{Way::Skip, 1};
  std::size_t best = static_cast<std::size_t>(-1);
  const auto consider = [&](Way way, int covered, std::size_t cost) {
    if (cost < best) plan = {way, covered}, best = cost;
  };
  const std::size_t glyph_size = glyphs_[look.glyph].text.size();
  if (writable > 0) consider(Way::Write, writable, glyph_size * static_cast<std::size_t>(writable));
  // Only a plain ASCII character is repeated: tmux, for one, repeats nothing after a UTF-8
  // one, and the line-drawing set is not everyone's to repeat either.
  const Glyph& glyph = glyphs_[look.glyph];
  const bool repeatable =
      glyph_size == 1 && !glyph.line_drawing && static_cast<unsigned char>(glyph.text[0]) < 0x80;
  if (writable >= 2 && caps_.repeat && repeatable)
    consider(Way::Repeat, writable, glyph_size + caps_.repeat(writable).size());
  if (erasable && needed >= 2 && caps_.erase_cells) {
    bool more = false;  // then the cursor must be moved past the erased cells
    for (int after = x + needed; after < row.columns && !more; ++after)
      more = row.want[after] != row.shown[after];
    consider(
        Way::EraseCells, needed,
        caps_.erase_cells(needed).size() + (more ? CheapestMove(row.y, x + needed).size() : 0));
  }
  if (erasable && to_end && !caps_.erase_line.empty())
    consider(Way::EraseLine, run, caps_.erase_line.size());
  return plan;
}

int FrameEncoder::WriteRun(std::string& out, const Row& row, int x) {
  const RunPlan plan = PlanRun(row, x);
  if (plan.way == Way::Skip) return 1;
  const Look look = row.want[x];
  MoveTo(out, row, x);
  SetStyle(out, look.style);
  switch (plan.way) {
    case Way::Write:
      for (int i = 0; i < plan.covered; ++i) AppendGlyph(out, look.glyph);
      break;
    case Way::Repeat:
      AppendGlyph(out, look.glyph);
      out += caps_.repeat(plan.covered);
      break;
    case Way::EraseCells:
      out += caps_.erase_cells(plan.covered);
      break;
    default:
      out += caps_.erase_line;
      break;
  }
  std::fill(row.shown + x, row.shown + x + plan.covered, look);
  if (plan.way == Way::Write || plan.way == Way::Repeat) Advance(plan.covered);
  // Some terminals (libvterm) wait to wrap after a repeat that reaches the last column but
  // one, as if it had filled the last: where the cursor is then is not known.
  if (plan.way == Way::Repeat && pen_.column == row.columns - 1) pen_.row = pen_.column = -1;
  return plan.covered;
}

void FrameEncoder::EncodeRow(std::string& out, const Row& row) {
  for (int x = 0; x < row.columns;) {
    if (row.want[x] == row.shown[x]) {
      ++x;
      continue;
    }
    x += WriteRun(out, row, x);
  }
}

std::string FrameEncoder::Frame(const CellGrid& grid, const CursorState& cursor) {
  if (grid.Columns() != columns_ || grid.Rows() != rows_) full_ = true;
  const bool full = full_;
  columns_ = grid.Columns();
  rows_ = grid.Rows();
  const auto count = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  std::string out;
  if (full) {
    out += SgrChange(nullptr, CellStyle{}, caps_.depth) + caps_.clear;
    // What the clear leaves: every cell blank in the terminal's own colours.
    shown_.assign(count, Look{blank_, default_style_});
    pen_ = Pen{0, 0, default_style_, false};
  }
  want_.resize(count);
  for (int y = 1; y <= rows_; ++y)
    for (int x = 1; x <= columns_; ++x)
      want_[static_cast<std::size_t>((y - 1) * columns_ + x - 1)] = LookOf(grid.At(x, y));

  jumped_ = false;
  std::string cells;
  const int rows = std::min(rows_, clip_rows_);
  const int columns = std::min(columns_, clip_columns_);
  for (int y = 0; y < rows; ++y) {
    Row row;
    row.y = y;
    row.columns = columns;
    // Writing the terminal's very last cell would scroll a terminal that wraps at once.
    const bool last = y == clip_rows_ - 1 && columns == clip_columns_;
    row.end = caps_.last_cell_scrolls && last ? columns - 1 : columns;
    row.want = &want_[static_cast<std::size_t>(y * columns_)];
    row.shown = &shown_[static_cast<std::size_t>(y * columns_)];
    EncodeRow(cells, row);
  }
  if (pen_.line_drawing) cells += caps_.exit_line_drawing, pen_.line_drawing = false;

  // The cursor is never seen racing over the screen, and never seen anywhere but in the
  // field: hidden before the clear, or before cells away from where it shows; writing on
  // from where it stands moves it as typing does.
  if ((full || jumped_) && cursor_may_show_) {
    out.insert(0, caps_.hide_cursor);
    cursor_may_show_ = false;
  }
  out += cells;
  PlaceCursor(out, cursor, columns, rows);
  full_ = false;
  return out;
}

void FrameEncoder::PlaceCursor(std::string& out, const CursorState& cursor, int columns, int rows) {
  const bool show = cursor.shape != CursorShape::Hidden && cursor.x >= 1 && cursor.y >= 1 &&
                    cursor.x <= columns && cursor.y <= rows;
  if (!show) {
    if (cursor_may_show_) out += caps_.hide_cursor, cursor_may_show_ = false;
    return;
  }
  Row row;
  row.y = cursor.y - 1;
  row.want = &want_[static_cast<std::size_t>(row.y * columns_)];
  MoveTo(out, row, cursor.x - 1);
  if (caps_.cursor_shapes && cursor.shape != shape_sent_) {
    out += "\x1b[" + std::to_string(CursorStyleNumber(cursor.shape)) + " q";
    shape_sent_ = cursor.shape;
  }
  if (!cursor_may_show_) out += caps_.show_cursor, cursor_may_show_ = true;
}

}  // namespace term
