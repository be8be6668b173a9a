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
  Present();
  return keys_.ReadKey();
}

void Screen::SoundBell() {
  display_.Bell();
}

}  // namespace textui
