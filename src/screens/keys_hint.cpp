#include "screens/keys_hint.h"

#include <algorithm>

#include "colors/config_area.h"

namespace screens {

bool KeysHint::Open(textui::Screen& screen) {
  Close();
  return static_cast<bool>(
      OpenWindow(screen, 1, 1, 1, 1, term::Palette(colors::OwnColorsBlock()), 0));
}

void KeysHint::Close() {
  DisposeWindow();
  wanted_ = false;
}

bool KeysHint::OnEvent(const term::Event& event) {
  if (event.kind == term::Event::Kind::Keyboard) {
    wanted_ = !event.ctrl_enter_apart;
    text_ = event.answered ? kText : kSilentText;
  } else if (event.kind != term::Event::Kind::Resize) {
    return false;
  }
  Place();
  return true;
}

// Erased and drawn again where the display now has room for it; not at all where it has none.
void KeysHint::Place() {
  if (!IsOpen()) return;
  if (IsShown()) EraseWindow();
  if (!wanted_) return;
  textui::Screen& screen = GetScreen();
  const int rows = std::min(screen.Rows(), screen.DisplayRows());
  const int right = std::min(screen.Columns(), screen.DisplayColumns());
  const int y = rows >= kBelowChartRow ? kBelowChartRow : kAboveScreenRow;
  const int x2 = std::min(right, kColumn + static_cast<int>(text_.size()) - 1);
  if (x2 < kColumn || !MoveWindow(kColumn, y, x2, y)) return;
  DrawWindow();
  term::CellGrid& grid = screen.Grid();
  // In the terminal's own text colours, as the preview's captions are.
  for (int x = kColumn; x <= x2; ++x) {
    const char ch = text_[static_cast<std::size_t>(x - kColumn)];
    grid.At(x, y) = term::Cell::Mono(static_cast<std::uint8_t>(ch), 0x07);
  }
}

}  // namespace screens
