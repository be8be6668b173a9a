#pragma once
#include <string_view>

namespace driver {

// Where the run's data goes (a listing, the help, the version): standard output, or a capture
// in tests. Unlike messages, data is meant to be redirected, so a failed write is an error of
// the run: WriteLine gives 0 or the errno value of the write that failed (ECANCELED: a Ctrl+C
// came while the reader took nothing).
class DataLines {
 public:
  virtual ~DataLines() = default;
  virtual int WriteLine(std::string_view text) = 0;
};

}  // namespace driver
