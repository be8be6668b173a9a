#pragma once
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "dos/console_lines.h"

namespace host {

// Messages on standard error, lines ending in LF, as the shell's other tools write theirs:
// never on standard output, so that redirecting it neither captures nor hides them, and
// 2>/dev/null or 2>log does what a script expects. A line made while the screen is up would
// be drawn into it: it is held, and written once the screen has ended (at the next line, or
// at the end of the run at the latest).
class ConsoleLines final : public dos::MessageLines {
 public:
  // screen_up: whether the screen is on the terminal now.
  explicit ConsoleLines(std::function<bool()> screen_up, int fd = STDERR_FILENO);
  ~ConsoleLines() override;
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;
  void WriteLine(std::string_view text) override;

 private:
  void WriteHeld();

  std::function<bool()> screen_up_;
  int fd_;
  std::string held_;
  bool stuck_ = false;  // the terminal took nothing in time after a Break
};

// Data on standard output, lines ending in LF, as other programs read them. Standard output
// closed when the run began (now /dev/null) takes no data: each line fails with EBADF, as a
// write to the closed descriptor would have.
class StandardOutputLines final : public dos::DataLines {
 public:
  explicit StandardOutputLines(bool closed_at_start = false) : closed_(closed_at_start) {}
  int WriteLine(std::string_view text) override;

 private:
  bool closed_;
};

}  // namespace host
