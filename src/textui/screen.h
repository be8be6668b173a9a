#pragma once
#include <cstdint>

#include "host/cells.h"
#include "host/display.h"
#include "host/key_source.h"

namespace textui {

class TextWindow;

// The text screen the windows draw on: the cell grid, the cursor, the current window and
// the console state (cursor and text attribute) that the first window's erase gives back.
// Windows write cells only; the display sees them when Present() is called.
class Screen {
 public:
  Screen(host::Display& display, host::KeySource& keys);

  int Columns() const { return grid_.Columns(); }
  int Rows() const { return grid_.Rows(); }
  bool Mono() const { return mono_; }

  host::CellGrid& Grid() { return grid_; }
  const host::CellGrid& Grid() const { return grid_; }

  const host::CursorState& Cursor() const { return cursor_; }
  void SetCursor(const host::CursorState& cursor) { cursor_ = cursor; }

  TextWindow* Current() const { return current_; }
  void SetCurrent(TextWindow* window) { current_ = window; }

  // Text attribute of console output (the messages written after the windows are gone).
  std::uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(std::uint8_t attr) { text_attr_ = attr; }

  // Sends the grid and the cursor to the display (only what changed reaches a terminal).
  void Present();
  // Gives the display back: called when the last window is erased.
  void Release();
  // Presents the screen, then waits for a key.
  host::Key ReadKey();
  void Bell();

 private:
  host::Display& display_;
  host::KeySource& keys_;
  host::CellGrid grid_;
  host::CursorState cursor_;
  bool mono_;
  std::uint8_t text_attr_ = 0x07;
  TextWindow* current_ = nullptr;
  bool shown_ = false;
};

// The bell: 700 Hz for 100 ms on a PC speaker; the terminal bell here.
void SoundBell(Screen& screen);

}  // namespace textui
