#pragma once
#include <cstddef>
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
  explicit ScriptedKeys(std::vector<term::Key> keys) : keys_(std::move(keys)) {}

  term::Key ReadKey() override {
    ++reads_;
    if (next_ >= keys_.size()) return term::Key::Named(term::KeyName::Closed);
    return keys_[next_++];
  }

  void Add(term::Key key) { keys_.push_back(key); }
  // Each byte as a character key ("70\r" gives 7, 0, Enter).
  void AddChars(std::string_view chars) {
    for (char c : chars) keys_.push_back(term::Key::Character(static_cast<std::uint8_t>(c)));
  }

  std::size_t Remaining() const { return keys_.size() - next_; }
  // Reads so far, those past the end of the script included.
  std::size_t Reads() const { return reads_; }

 private:
  std::vector<term::Key> keys_;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace testsupport
