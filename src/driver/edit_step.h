#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "colors/config_area.h"
#include "driver/driver.h"
#include "term/display.h"
#include "term/event.h"

namespace driver {

// The terminal the edit step draws on and hears events from (one object may be both), or
// the line that says why there is none.
struct EditTerminal {
  term::Display* display = nullptr;
  term::EventSource* events = nullptr;
  std::string message;  // when display is null
};
// Opens it when the edit step comes; whoever opens it keeps it until the end of the run, with
// its signal handling, so that a signal during the write-back still ends the run cleanly and
// every end gives the terminal back.
using OpenEditTerminal = std::function<EditTerminal()>;

// The edit step on a terminal: the attribute chart and the colors screen.
class TerminalEditStep {
 public:
  explicit TerminalEditStep(OpenEditTerminal open) : open_(std::move(open)) {}
  EditResult operator()(std::string_view target_name, colors::ColorsBlock& buffer);

 private:
  OpenEditTerminal open_;
};

}  // namespace driver
