#include "textui/screen.h"

#include <algorithm>

namespace textui {

Screen::Screen(term::Display& display, term::KeySource& keys)
    : display_(display),
      keys_(keys),
      grid_(std::clamp(display.Columns(), 0, kMaxGridColumns),
            std::clamp(display.Rows(), 0, kMaxGridRows)),
      mono_(!display.Colour()) {}

void Screen::Present() {
  display_.Show(grid_, cursor_);
  shown_ = true;
}

void Screen::Release() {
  // A display that was never taken has nothing to give back.
  if (!shown_) return;
  display_.Release();
  shown_ = false;
}

term::Key Screen::ReadKey() {
  for (;;) {
    Present();
    const term::Key key = keys_.ReadKey();
    if (key.name != term::KeyName::Resize) return key;
    FollowDisplay();
    if (resize_hook_) resize_hook_();
  }
}

void Screen::FollowDisplay() {
  const int columns = std::clamp(std::max(grid_.Columns(), display_.Columns()), 0, kMaxGridColumns);
  const int rows = std::clamp(std::max(grid_.Rows(), display_.Rows()), 0, kMaxGridRows);
  if (columns == grid_.Columns() && rows == grid_.Rows()) return;
  try {
    grid_.Resize(columns, rows);
  } catch (const std::exception&) {  // bad_alloc: the grid keeps its size, the rest stays blank
  }
}

void Screen::SoundBell() {
  display_.Bell();
}

}  // namespace textui
