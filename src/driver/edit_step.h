#pragma once
#include <memory>
#include <string_view>

#include "colors/config_area.h"
#include "driver/driver.h"

namespace host {
class Terminal;
class Tty;
}  // namespace host

namespace driver {

// The edit step on the controlling terminal: the attribute chart and the colors screen.
// It is given the terminal as the run opened it at its start (null without one), which it
// holds until the end of the run, with its signal handling, so that a signal during the
// write-back still ends the run cleanly and every end gives the terminal back.
class TerminalEditStep {
 public:
  explicit TerminalEditStep(std::unique_ptr<host::Tty> tty);
  ~TerminalEditStep();
  EditResult operator()(std::string_view target_name, colors::ColorsBlock& buffer);

 private:
  std::unique_ptr<host::Tty> tty_;  // until the edit step's terminal takes it over
  std::unique_ptr<host::Terminal> terminal_;
};

}  // namespace driver
