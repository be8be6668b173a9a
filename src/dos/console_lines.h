#pragma once
#include <string_view>

// What a run writes on the console, as the design's console output driver takes it: the host
// gives standard error and standard output, tests a capture.
namespace dos {

// Where the run's one-line messages go: the terminal's console, or a capture in tests.
class MessageLines {
 public:
  virtual ~MessageLines() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

// Where the run's data goes (a listing, the help, the version): standard output, or a capture
// in tests. Unlike messages, data is meant to be redirected, so a failed write is an error of
// the run: WriteLine gives 0 or the errno value of the write that failed (ECANCELED: a Ctrl+C
// came while the reader took nothing).
class DataLines {
 public:
  virtual ~DataLines() = default;
  virtual int WriteLine(std::string_view text) = 0;
};

}  // namespace dos
