#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>

#include "term/cells.h"
#include "term/display.h"
#include "term/event.h"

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
//
// Events come from one source and go to the windows: a resize, a resume and what the
// terminal tells of its keys reach every open window, the newest first (each lays itself out
// again), and then each window once more (AfterBroadcast), a mouse
// press the shown windows from the top down until one takes it; keys and the rest go to
// whoever reads them (NextEvent).
class Screen {
 public:
  Screen(term::Display& display, term::EventSource& events);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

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
  // Presents the screen, then waits for an event and hands it to the windows. Gives the
  // events they do not take: keys, pastes, a break, the end of input, and presses no window
  // wanted. After a resize the grid follows the display first; after a
  // resize or a resume the screen is presented again before reading on.
  term::Event NextEvent();
  // The windows that hear of events: every open one, from its opening to its disposal.
  void Enlist(TextWindow& window);
  void Discharge(TextWindow& window);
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

  bool Dispatch(const term::Event& event);

  term::Display& display_;
  term::EventSource& events_;
  term::CellGrid grid_;
  term::CursorState cursor_;
  bool mono_;
  std::uint8_t text_attr_ = 0x07;
  TextWindow* current_ = nullptr;
  TextWindow* first_open_ = nullptr;  // the open windows, newest first, linked through them
  bool shown_ = false;
  long allocations_left_ = -1;
  long allocations_ = 0;
};

}  // namespace textui
