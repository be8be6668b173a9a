#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include "term/cells.h"
#include "term/display.h"
#include "term/key_source.h"

namespace textui {

class TextWindow;

// The grid covers the terminal up to this size, whatever size the terminal reports: the
// windows stand at fixed places near the top left, and room beside the chart up to the right
// edge of any real terminal is enough. A pseudo-terminal can claim 65535x65535; the grid
// stays a few hundred kilobytes. Terminal cells beyond it stay blank in its own colours.
inline constexpr int kMaxGridColumns = 512;
inline constexpr int kMaxGridRows = 256;

// The text screen the windows draw on: the cell grid (the display's size, at most
// kMaxGridColumns x kMaxGridRows), the cursor, the current window and the console state
// (cursor and text attribute) that the first window's erase gives back.
// Windows write cells only; the display sees them when Present() is called.
//
// When the display grows, the grid grows with it, up to the cap, keeping every cell; it never
// shrinks, since windows stand on it and keep what lies under them. Cells beyond a display
// that has shrunk are simply not shown.
class Screen {
 public:
  Screen(term::Display& display, term::KeySource& keys);

  // The grid's size.
  int Columns() const { return grid_.Columns(); }
  int Rows() const { return grid_.Rows(); }
  // The display's size now, which may be smaller than the grid, or larger past the cap.
  int DisplayColumns() const { return display_.Columns(); }
  int DisplayRows() const { return display_.Rows(); }
  bool Mono() const { return mono_; }

  term::CellGrid& Grid() { return grid_; }
  const term::CellGrid& Grid() const { return grid_; }

  const term::CursorState& Cursor() const { return cursor_; }
  void SetCursor(const term::CursorState& cursor) { cursor_ = cursor; }

  TextWindow* Current() const { return current_; }
  void SetCurrent(TextWindow* window) { current_ = window; }

  // Text attribute of console output (the messages written after the windows are gone).
  std::uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(std::uint8_t attr) { text_attr_ = attr; }

  // Sends the grid and the cursor to the display (only what changed reaches a terminal).
  void Present();
  // Gives the display back: called when the last window is erased.
  void Release();
  // Presents the screen, then waits for a key. A resize of the display is no key: the grid
  // follows it, the resize hook runs, and the screen is presented again before reading on.
  term::Key ReadKey();
  // What the screen's owner does after a resize (draw or take down what depends on the
  // size); nothing by default.
  void SetResizeHook(std::function<void()> hook) { resize_hook_ = std::move(hook); }
  // The bell: 700 Hz for 100 ms on a PC speaker; the terminal bell here.
  void SoundBell();

  // Window buffers, headers and entry fields take their memory through Allocate (it resizes
  // the container), so that running out of memory is a status, never an exception, and so
  // that tests can make it happen: after LimitAllocations(n) the requests beyond the next n
  // fail; a negative n lifts the limit. Allocations() counts the requests granted so far.
  template <typename Container>
  bool Allocate(Container& container, std::size_t size) {
    if (allocations_left_ == 0) return false;
    try {
      container.resize(size);
    } catch (const std::exception&) {  // bad_alloc, length_error
      return false;
    }
    if (allocations_left_ > 0) --allocations_left_;
    ++allocations_;
    return true;
  }
  void LimitAllocations(long count) { allocations_left_ = count < 0 ? -1 : count; }
  long Allocations() const { return allocations_; }

 private:
  void FollowDisplay();

  term::Display& display_;
  term::KeySource& keys_;
  term::CellGrid grid_;
  term::CursorState cursor_;
  bool mono_;
  std::uint8_t text_attr_ = 0x07;
  TextWindow* current_ = nullptr;
  std::function<void()> resize_hook_;
  bool shown_ = false;
  long allocations_left_ = -1;
  long allocations_ = 0;
};

}  // namespace textui
