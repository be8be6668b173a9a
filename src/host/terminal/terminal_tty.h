#pragma once
#include <memory>

#include "host/terminal/terminal_modes.h"
#include "host/unique_fd.h"

namespace host {

// The controlling terminal (/dev/tty) and the modes the run switches it into, from the
// start of the run to its end. Opened before the target is searched, so that keys typed
// meanwhile keep their identity (TerminalModes::KeepTypedKeys); the Terminal that draws
// the screens takes it over.
class Tty {
 public:
  // Null without a controlling terminal (errno tells why).
  static std::unique_ptr<Tty> Open();
  // Open, and from now on keeps the keys typed as they were typed.
  static std::unique_ptr<Tty> OpenKeepingTypedKeys();

  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int Fd() const { return fd_.Get(); }
  TerminalModes& Modes() { return modes_; }

 private:
  explicit Tty(UniqueFd fd) : fd_(std::move(fd)), modes_(fd_.Get()) {}

  UniqueFd fd_;
  TerminalModes modes_;  // after fd_: it gives the terminal back before the fd closes
};

}  // namespace host
