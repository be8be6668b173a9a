#pragma once
#include "term/cells.h"

namespace term {

enum class CursorShape : std::uint8_t {
  Hidden,
  Overtype,  // thin underline
  Insert,    // thicker: a block
};

// 1-based screen position of the cursor and its shape.
struct CursorState {
  int x = 1;
  int y = 1;
  CursorShape shape = CursorShape::Hidden;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The screen behind the cell grid. The real one is the terminal; tests use a virtual one.
class Display {
 public:
  virtual ~Display() = default;

  // The size now: a resize comes from the event source as a Resize event, after which these
  // give the new one. The colour capability is the one found at start-up.
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual bool Color() const = 0;  // false: cells are shown the monochrome way

  // Shows the grid and the cursor. The first call takes the screen over (on a terminal:
  // the alternate screen); only what changed since the last call need be sent.
  virtual void Show(const CellGrid& grid, const CursorState& cursor) = 0;
  // Gives the screen back as it was before the first Show, cursor included.
  virtual void Release() = 0;
  virtual void Bell() = 0;
};

}  // namespace term
