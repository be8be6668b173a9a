#pragma once
#include <string_view>

#include "host/unique_fd.h"
#include "term/data_lines.h"
#include "term/message_lines.h"

namespace host {

// Messages on the controlling terminal, or on standard error without one; never on standard
// output, so redirecting it neither captures nor hides them. Lines end in CR LF.
class ConsoleLines final : public term::MessageLines {
 public:
  ConsoleLines();
  void WriteLine(std::string_view text) override;

 private:
  UniqueFd tty_;
};

// Data on standard output, lines ending in LF, as other programs read them.
class StandardOutputLines final : public term::DataLines {
 public:
  int WriteLine(std::string_view text) override;
};

}  // namespace host
