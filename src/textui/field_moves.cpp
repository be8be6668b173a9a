/*
 * Works out which field a movement lands on, without changing any field. FieldAfterMove surveys
 * the rows in use, then either steps through the span's order with NextField or picks a row and
 * lets InRow choose within it. The span must not be empty and the starting index must be valid,
 * since that field is read first.
 */
#include "textui/field_moves.h"

#include <algorithm>

namespace textui {
namespace {

// Only the sign of step counts. With three fields, a step forward from 2 gives 0 when wrapping and
// 2 otherwise.
std::size_t NextField(std::size_t count, std::size_t from, int step, WrapMode wrap) {
  const bool wraps = wrap == WrapMode::WrapAround;
  if (step > 0) {
    if (from + 1 < count) return from + 1;
    return wraps ? 0 : from;
  }
  // Tested before subtracting, because an unsigned 0 - 1 would become a huge index.
  if (from > 0) return from - 1;
  return wraps ? count - 1 : from;
}

// The field starting furthest right without starting right of the column, else the row's
// leftmost field.
std::size_t InRow(std::span<const ByteField> fields, int row, int column) {
  // The size stands for "none found". It is also the result for a row without fields, so callers
  // must pass a row that holds one. With fields at columns 5 and 20, column 12 picks 5, and column
  // 3 falls back to 5 as the leftmost.
  std::size_t best = fields.size();
  std::size_t leftmost = fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ByteField& field = fields[i];
    if (field.Row() != row) continue;
    if (leftmost == fields.size() || field.Column() < fields[leftmost].Column()) leftmost = i;
    if (field.Column() <= column &&
        (best == fields.size() || field.Column() > fields[best].Column()))
      best = i;
  }
  return best != fields.size() ? best : leftmost;
}

}  // namespace

std::size_t FieldAfterMove(std::span<const ByteField> fields, std::size_t from, FieldMove move,
                           int column, WrapMode wrap) {
  const int row = fields[from].Row();
  int top = row;
  int bottom = row;
  // Using 0 for none relies on rows being counted from 1.
  int above = 0;  // nearest row above holding a field, 0 for none
  int below = 0;
  for (const ByteField& field : fields) {
    top = std::min(top, field.Row());
    bottom = std::max(bottom, field.Row());
    // Keeps the largest row below the current number: from row 7 with fields on rows 2 and 5, the
    // result is 5 in either order.
    if (field.Row() < row && (above == 0 || field.Row() > above)) above = field.Row();
    if (field.Row() > row && (below == 0 || field.Row() < below)) below = field.Row();
  }
  const bool wraps = wrap == WrapMode::WrapAround;
  switch (move) {
    case FieldMove::Next:
      return NextField(fields.size(), from, 1, wrap);
    case FieldMove::Previous:
      return NextField(fields.size(), from, -1, wrap);
    case FieldMove::First:
      return 0;
    case FieldMove::Last:
      return fields.size() - 1;
    case FieldMove::Top:
      return InRow(fields, top, column);
    case FieldMove::Bottom:
      return InRow(fields, bottom, column);
    case FieldMove::Up:
      if (above != 0) return InRow(fields, above, column);
      // When all fields share one row, bottom is that row, so a wrapping move searches it again.
      return wraps ? InRow(fields, bottom, column) : from;
    case FieldMove::Down:
      if (below != 0) return InRow(fields, below, column);
      return wraps ? InRow(fields, top, column) : from;
  }
  return from;
}

}  // namespace textui
