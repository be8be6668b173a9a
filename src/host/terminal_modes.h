#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "host/unique_fd.h"

struct termios;

namespace host {

// Holds back the signals that end or stop the run (SIGTERM, SIGHUP, SIGQUIT, SIGINT,
// SIGTSTP, SIGWINCH) while it lives, so a frame on the terminal or a block written to a file
// is never cut in half; they arrive when it goes.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// From the start of the run, before any terminal mode is on: SIGTERM, SIGHUP and SIGQUIT end
// it with exit code 128 + the signal, as they do once the terminal is taken (nothing needs
// restoring yet, and a quit is no crash to dump core for). TerminalModes puts these back
// when it goes.
void InstallEndSignalHandlers();

// The terminal modes switched on, as an undo stack: each mode records its undo when it is
// switched on, and every end runs the undos in reverse order, once. Ends other than the
// normal one are covered too: exit() (an atexit hook), SIGTERM, SIGHUP and SIGQUIT (the
// run ends with exit code 128 + the signal) and a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL: the signal is raised again after the restore). The signal paths write a byte
// string prepared in advance and call tcsetattr, nothing else. SIGTSTP gives the terminal
// back before stopping and takes it again on continuing; SIGWINCH and SIGCONT make WakeFd
// readable so the owner repaints.
//
// One instance at a time (the signal handlers find it through one static image).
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
  // Writes `on` and records `off` as its undo.
  void Switch(const std::string& on, const std::string& off);
  // Runs every recorded undo, newest first; the terminal's settings are those of before the
  // first switch again.
  void UndoAll();
  bool Any() const { return !undos_.empty() || input_ != Input::AsFound; }

  // Readable after SIGWINCH or SIGCONT; TakeWake drains it and tells whether it was.
  int WakeFd() const { return wake_read_.Get(); }
  bool TakeWake();

  // Writes all of `bytes` to the terminal (EINTR retried).
  static void WriteAll(int fd, const std::string& bytes);

 private:
  void Publish();  // refreshes the static image the signal handlers use
  // The settings the run found: read now, or kept since the first switch.
  bool Found(termios& found) const;
  bool SetInput(Input input, const termios& found, const termios& settings);

  int fd_;
  Input input_ = Input::AsFound;
  std::vector<std::string> ons_;
  std::vector<std::string> undos_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
};

}  // namespace host
