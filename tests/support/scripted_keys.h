#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "term/event.h"

namespace testsupport {

// Keys and other events from a script, in order; once it runs out the input is gone (End),
// as on a terminal that hung up, so a loop that reads too far ends instead of hanging.
class ScriptedKeys : public term::EventSource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<term::Key> keys) {
    for (const term::Key key : keys) Add(key);
  }

  term::Event NextEvent() override {
    ++reads_;
    if (next_ >= steps_.size()) return term::Event::Of(term::Event::Kind::End);
    Step& step = steps_[next_++];
    if (step.before) step.before();
    return step.event;
  }

  // An event; `before`, if given, runs as it is read (a test looks at the state there).
  void AddEvent(term::Event event, std::function<void()> before = {}) {
    steps_.push_back({std::move(event), std::move(before)});
  }
  // A key typed on the screen.
  void Add(term::Key key, std::function<void()> before = {}) {
    AddEvent(term::Event::OfKey(key), std::move(before));
  }
  // A key typed before the screen could be seen.
  void AddTypedAhead(term::Key key) { AddEvent(term::Event::OfKey(key, true)); }
  // Each byte as a character key ("70\r" gives 7, 0, Enter).
  void AddChars(std::string_view chars) {
    for (char c : chars) Add(term::Key::Character(static_cast<std::uint8_t>(c)));
  }
  // A mouse button pressed on a cell (column, row from 1), as a terminal reports it.
  void AddPress(int column, int row, int button = 0, unsigned modifiers = 0,
                std::function<void()> before = {}) {
    term::MousePress press;
    press.column = column;
    press.row = row;
    press.button = button;
    press.modifiers = modifiers;
    AddEvent(term::Event::OfMouse(press), std::move(before));
  }
  // A resize, as a terminal reports it: `resize` changes the display's size as the event is
  // read, then the event says so.
  void AddResize(std::function<void()> resize) {
    AddEvent(term::Event::Of(term::Event::Kind::Resize), std::move(resize));
  }

  std::size_t Remaining() const { return steps_.size() - next_; }
  // Reads so far, those past the end of the script included.
  std::size_t Reads() const { return reads_; }

 private:
  struct Step {
    term::Event event;
    std::function<void()> before;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace testsupport
