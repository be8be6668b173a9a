#include "textui/screen.h"

#include <algorithm>

#include "textui/text_window.h"

namespace textui {

Screen::Screen(term::Display& display, term::EventSource& events)
    : display_(display),
      events_(events),
      grid_(std::clamp(display.Columns(), 0, kMaxGridColumns),
            std::clamp(display.Rows(), 0, kMaxGridRows)),
      mono_(!display.Color()) {}

Screen::~Screen() {
  // Windows that outlive the screen forget it.
  while (first_open_ != nullptr) {
    TextWindow* window = first_open_;
    first_open_ = window->NextOpen();
    window->SetNextOpen(nullptr);
    window->ScreenGone();
  }
}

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

term::Event Screen::NextEvent() {
  for (;;) {
    Present();
    term::Event event = events_.NextEvent();
    if (!Dispatch(event)) return event;
  }
}

// True when the event was taken. What concerns every window (the display's size, its state
// after a stop, what the terminal's keys are) goes to each open one, shown or not; a press
// goes to the window on top where it fell, or the first below that wants it.
bool Screen::Dispatch(const term::Event& event) {
  using Kind = term::Event::Kind;
  switch (event.kind) {
    case Kind::Resize:
      FollowDisplay();
      [[fallthrough]];
    case Kind::Resume:
    case Kind::Keyboard:
      // The newest window hears first: one drawn over the others can step aside before
      // they lay themselves out, and come back over them afterwards.
      for (TextWindow* w = first_open_; w != nullptr; w = w->NextOpen()) w->OnEvent(event);
      for (TextWindow* w = first_open_; w != nullptr; w = w->NextOpen()) w->AfterBroadcast(event);
      return true;
    case Kind::Mouse:
      for (TextWindow* w = current_; w != nullptr; w = w->Below()) {
        if (w->OnEvent(event)) return true;
      }
      return false;
    default:
      return false;
  }
}

void Screen::Enlist(TextWindow& window) {
  Discharge(window);
  window.SetNextOpen(first_open_);
  first_open_ = &window;
}

void Screen::Discharge(TextWindow& window) {
  for (TextWindow** link = &first_open_; *link != nullptr; link = (*link)->NextOpenLink()) {
    if (*link == &window) {
      *link = window.NextOpen();
      window.SetNextOpen(nullptr);
      return;
    }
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
