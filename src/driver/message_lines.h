#pragma once
#include <string_view>

namespace driver {

// Where the run's one-line messages go: the terminal's console, or a capture in tests.
class MessageLines {
 public:
  virtual ~MessageLines() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace driver
