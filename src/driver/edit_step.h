#pragma once
#include <memory>
#include <string_view>

#include "colors/config_area.h"
#include "driver/driver.h"

namespace host {
class Terminal;
}

namespace driver {

// The edit step on the controlling terminal: the attribute chart and the colors screen.
// The terminal stays open (with its signal handling) until the end of the run, so that a
// signal during the write-back still ends the run cleanly.
class TerminalEditStep {
 public:
  TerminalEditStep();
  ~TerminalEditStep();
  EditResult operator()(std::string_view target_name, colors::ColorsBlock& buffer);

 private:
  std::unique_ptr<host::Terminal> terminal_;
};

}  // namespace driver
