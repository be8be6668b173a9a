#include "host/terminal/terminal_modes.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/signals/signals.h"
#include "host/write_all.h"

namespace host {

TerminalModes::TerminalModes(int tty_fd) : fd_(tty_fd) {
  {
    const SignalsHeld held;
    AttachTerminal(fd_);
  }
  InstallTerminalSignalHandlers();
}

TerminalModes::~TerminalModes() {
  UndoAll();
  RestoreTerminalSignalHandlers();
  const SignalsHeld held;
  DetachTerminal();
}

bool TerminalModes::KeepTypedKeys() {
  if (input_ != Input::AsFound) return false;
  const pid_t foreground = ::tcgetpgrp(fd_);
  if (foreground >= 0 && foreground != ::getpgrp()) return false;
  termios found{};
  if (!Found(found)) return false;
  termios kept = found;
  kept.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | IXON | ISTRIP);
  kept.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  kept.c_cc[VMIN] = 1;
  kept.c_cc[VTIME] = 0;
  return SetInput(Input::KeysKept, found, kept);
}

bool TerminalModes::SwitchRaw() {
  if (input_ == Input::Raw) return true;
  termios found{};
  if (!Found(found)) return false;
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return SetInput(Input::Raw, found, raw);
}

bool TerminalModes::Found(termios& found) const {
  if (input_ == Input::AsFound) return ::tcgetattr(fd_, &found) == 0;
  found = found_;
  return true;
}

// Never TCSAFLUSH: keys typed ahead stay in the input.
bool TerminalModes::SetInput(Input input, const termios& found, const termios& settings) {
  const SignalsHeld held;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return false;
  if (input_ == Input::AsFound) {
    // Whatever was waiting went through the line discipline as it was found, and with ICRNL
    // an Enter came as ^J. Counted now that no line is held back from reading.
    int waiting = 0;
    const bool crnl = (found.c_iflag & ICRNL) != 0 && (found.c_iflag & IGNCR) == 0;
    if (crnl && ::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
      enters_waiting_ = static_cast<std::size_t>(waiting);
    }
  }
  found_ = found;
  taken_ = settings;
  input_ = input;
  Publish();
  return true;
}

// The undo is published before the mode is written, and the ending signals come in while the
// terminal has no room: an end meanwhile undoes the mode too.
void TerminalModes::Switch(const TerminalMode& mode) {
  const SignalsHeld held;
  ons_.push_back(mode.on);
  undos_.push_back(mode.off);
  Publish();
  WriteLettingSignalsIn(fd_, mode.on, held.Before(), [] { return false; });
}

void TerminalModes::UndoAll() {
  const SignalsHeld held;
  if (!Any()) return;
  PublishTerminalRestore({});  // the signal paths have nothing left to do
  WriteDroppingStuck(fd_, UndoBytes(), kGiveBackPatienceMs);
  if (input_ != Input::AsFound) {
    // What was typed for the screen and not read is dropped: none of it reaches the shell.
    ::tcflush(fd_, TCIFLUSH);
    ::tcsetattr(fd_, TCSADRAIN, &found_);
  }
  input_ = Input::AsFound;
  ons_.clear();
  undos_.clear();
  Publish();
}

std::string TerminalModes::UndoBytes() const {
  std::string undo;
  for (auto it = undos_.rbegin(); it != undos_.rend(); ++it) undo += *it;
  return undo;
}

void TerminalModes::Publish() {
  const std::string undo = UndoBytes();
  std::string redo;
  for (const auto& on : ons_) redo += on;
  const bool input_switched = input_ != Input::AsFound;
  PublishTerminalRestore(
      {Any(), undo, redo, input_switched ? &found_ : nullptr, input_switched ? &taken_ : nullptr});
}

}  // namespace host
