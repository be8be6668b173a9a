#pragma once
#include <vector>

#include "term/cells.h"
#include "term/display.h"

namespace testsupport {

// A display over an in-memory grid. It shows what the last Show sent, keeps every frame
// and cursor it was sent, and counts Release and Bell. Release puts back the console that
// was visible before the first Show (Console(), blank unless a test fills it).
class VirtualDisplay : public term::Display {
 public:
  struct Frame {
    term::CellGrid grid;
    term::CursorState cursor;
  };

  explicit VirtualDisplay(int columns = 80, int rows = 25, bool color = true)
      : columns_(columns),
        rows_(rows),
        color_(color),
        console_(columns, rows),
        visible_(columns, rows) {}

  int Columns() const override { return columns_; }
  int Rows() const override { return rows_; }
  bool Color() const override { return color_; }
  // The display's new size, as a terminal resized by its user (the key source says so).
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }

  void Show(const term::CellGrid& grid, const term::CursorState& cursor) override {
    if (!taken_) console_ = visible_;
    taken_ = true;
    visible_ = grid;
    cursor_ = cursor;
    frames_.push_back({grid, cursor});
  }
  void Release() override {
    ++releases_;
    if (taken_) visible_ = console_;
    taken_ = false;
  }
  void Bell() override { ++bells_; }

  // What the display shows now, and the cursor of the last Show.
  const term::CellGrid& Visible() const { return visible_; }
  term::CellGrid& Visible() { return visible_; }
  const term::CursorState& Cursor() const { return cursor_; }
  const std::vector<Frame>& Frames() const { return frames_; }
  bool Taken() const { return taken_; }
  int Releases() const { return releases_; }
  int Bells() const { return bells_; }

 private:
  int columns_;
  int rows_;
  bool color_;
  term::CellGrid console_;  // what Release gives back
  term::CellGrid visible_;
  term::CursorState cursor_{};
  std::vector<Frame> frames_;
  bool taken_ = false;
  int releases_ = 0;
  int bells_ = 0;
};

}  // namespace testsupport
