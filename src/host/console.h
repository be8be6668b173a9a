#pragma once
#include <string_view>

#include "host/unique_fd.h"

namespace host {

// Where the run's one-line messages go. Tests capture them; the real one is the terminal.
class MessageLines {
 public:
  virtual ~MessageLines() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

// Messages on the controlling terminal, or on standard error without one; never on standard
// output, so redirecting it neither captures nor hides them. Lines end in CR LF.
class ConsoleLines final : public MessageLines {
 public:
  ConsoleLines();
  void WriteLine(std::string_view text) override;

 private:
  UniqueFd tty_;
};

}  // namespace host
