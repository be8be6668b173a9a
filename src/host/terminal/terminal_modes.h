#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A mode the terminal is switched into, with the bytes that switch it off again.
struct TerminalMode {
  std::string on;
  std::string off;
};

// The terminal modes switched on, as an undo stack: each mode records its undo when it is
// switched on, and every end runs the undos in reverse order, once. Ends other than the
// normal one are covered too: exit() and the signals that end, stop or crash the run (see
// host/signals.h), which give back what this publishes to them.
//
// One instance at a time (the signal handlers know one terminal).
class TerminalModes {
  enum class Input : std::uint8_t { AsFound, KeysKept, Raw };

 public:
  explicit TerminalModes(int tty_fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Keys typed from now on wait in the terminal as they were typed, as in the PC's keyboard
  // buffer, until the screen reads them: no echo, no line editing, no CR/NL translation
  // (Enter stays ^M, so it can never turn into the accept command ^J), no flow control (^S
  // and ^Q are keys). The signal keys keep their meaning (Ctrl+C is SIGINT). Nothing typed
  // ahead is dropped. Only while the run is the terminal's foreground job: a background
  // job's keys belong to the shell. False when nothing was changed.
  bool KeepTypedKeys();
  // Raw input: no echo, no line editing, no signal keys (Ctrl+C is byte 0x03), no flow
  // control (^S, ^Q reach the program), no CR/NL translation (^J stays 0x0A).
  bool SwitchRaw();
  // Writes the mode's on bytes and records its off bytes as the undo.
  void Switch(const TerminalMode& mode);
  // Runs every recorded undo, newest first; the terminal's settings are those of before the
  // first switch again, and input typed meanwhile but not read is dropped.
  void UndoAll();
  bool Any() const { return !undos_.empty() || input_ != Input::AsFound; }
  // The bytes that were waiting in the input when its settings were first switched, where the
  // settings found turned Enter (^M) into ^J; 0 otherwise.
  std::size_t EntersWaiting() const { return enters_waiting_; }

 private:
  void Publish();                 // refreshes what the signal handlers give back
  std::string UndoBytes() const;  // every undo, newest first
  // The settings the run found: read now, or kept since the first switch.
  bool Found(termios& found) const;
  bool SetInput(Input input, const termios& found, const termios& settings);

  int fd_;
  Input input_ = Input::AsFound;
  termios found_{};  // as the run found them, once an input mode was switched
  termios taken_{};  // while the run holds the terminal
  std::vector<std::string> ons_;
  std::vector<std::string> undos_;
  std::size_t enters_waiting_ = 0;
};

}  // namespace host
