#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "term/key_source.h"

namespace testsupport {

// Keys from a script, in order; once it runs out the keyboard is gone (KeyName::Closed),
// as on a terminal that hung up, so a loop that reads too far ends instead of hanging.
class ScriptedKeys : public term::KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<term::Key> keys) {
    for (const term::Key key : keys) Add(key);
  }

  term::Key ReadKey() override {
    ++reads_;
    if (next_ >= steps_.size()) return term::Key::Named(term::KeyName::Closed);
    Step& step = steps_[next_++];
    if (step.before) step.before();
    return step.key;
  }

  // A key; `before`, if given, runs as the key is read (a test looks at the state there).
  void Add(term::Key key, std::function<void()> before = {}) {
    steps_.push_back({key, std::move(before)});
  }
  // Each byte as a character key ("70\r" gives 7, 0, Enter).
  void AddChars(std::string_view chars) {
    for (char c : chars) Add(term::Key::Character(static_cast<std::uint8_t>(c)));
  }
  // A resize, as a terminal reports it: `resize` changes the display's size as the key is
  // read, then the key says so.
  void AddResize(std::function<void()> resize) {
    Add(term::Key::Named(term::KeyName::Resize), std::move(resize));
  }

  std::size_t Remaining() const { return steps_.size() - next_; }
  // Reads so far, those past the end of the script included.
  std::size_t Reads() const { return reads_; }

 private:
  struct Step {
    term::Key key;
    std::function<void()> before;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace testsupport
