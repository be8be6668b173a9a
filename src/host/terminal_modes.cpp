#include "host/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// ---- The image the signal handlers restore from -------------------------------------------

struct Image {
  int fd = -1;
  int wake_fd = -1;
  std::array<char, 4096> undo{};  // every undo, newest first
  std::size_t undo_len = 0;
  std::array<char, 4096> redo{};  // every mode's switch-on, oldest first
  std::size_t redo_len = 0;
  bool has_termios = false;
  termios saved{};  // as the run found them
  termios taken{};  // while the run holds the terminal
};

Image image;
volatile std::sig_atomic_t armed = 0;  // 1 while modes are on
volatile std::sig_atomic_t woken = 0;  // a resize or continue since the last TakeWake

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array kHeldSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGWINCH};

void WriteRaw(int fd, const char* bytes, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromImage() {
  if (!armed) return;
  armed = 0;
  WriteRaw(image.fd, image.undo.data(), image.undo_len);
  if (image.has_termios) ::tcsetattr(image.fd, TCSANOW, &image.saved);
}

void RetakeFromImage() {
  if (image.has_termios) ::tcsetattr(image.fd, TCSANOW, &image.taken);
  WriteRaw(image.fd, image.redo.data(), image.redo_len);
  armed = 1;
}

void Wake() {
  woken = 1;
  if (image.wake_fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(image.wake_fd, &byte, 1);  // full pipe: woken already
}

// ---- Signal handlers ----------------------------------------------------------------------

extern "C" void OnEndSignal(int signal_number) {
  RestoreFromImage();
  ::_exit(128 + signal_number);
}

extern "C" void OnCrashSignal(int signal_number) {
  RestoreFromImage();
  // SA_RESETHAND put the default action back: the raised signal ends the run as it would have.
  ::raise(signal_number);
}

extern "C" void OnStopSignal(int);

void SetHandler(int signal_number, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int held : kHeldSignals) sigaddset(&action.sa_mask, held);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, old);
}

extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  const bool was_armed = armed != 0;
  RestoreFromImage();
  SetHandler(SIGTSTP, SIG_DFL, 0, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetHandler(SIGTSTP, OnStopSignal, SA_RESTART, nullptr);
  if (was_armed) RetakeFromImage();
  Wake();
  errno = saved_errno;
}

extern "C" void OnWakeSignal(int) {
  const int saved_errno = errno;
  Wake();
  errno = saved_errno;
}

extern "C" void AtExitRestore() {
  RestoreFromImage();
}

struct SavedHandlers {
  std::array<struct sigaction, kEndSignals.size()> end{};
  std::array<struct sigaction, kCrashSignals.size()> crash{};
  struct sigaction stop {
  }, cont{}, winch{};
};
SavedHandlers saved_handlers;

void CopyInto(std::array<char, 4096>& buffer, std::size_t& len, const std::string& bytes) {
  len = std::min(bytes.size(), buffer.size());
  std::memcpy(buffer.data(), bytes.data(), len);
}

}  // namespace

void InstallEndSignalHandlers() {
  for (const int signal_number : kEndSignals) SetHandler(signal_number, OnEndSignal, 0, nullptr);
}

// ---- EndSignalsHeld -----------------------------------------------------------------------

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kHeldSignals) sigaddset(&held, signal_number);
  ::sigprocmask(SIG_BLOCK, &held, &old_);
}

EndSignalsHeld::~EndSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

// ---- TerminalModes ------------------------------------------------------------------------

TerminalModes::TerminalModes(int tty_fd) : fd_(tty_fd) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_.Reset(pipe_fds[0]);
    wake_write_.Reset(pipe_fds[1]);
  }
  {
    const EndSignalsHeld held;
    image = Image{};
    image.fd = fd_;
    image.wake_fd = wake_write_.Get();
    armed = 0;
  }
  static const bool registered = std::atexit(AtExitRestore) == 0;
  (void)registered;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i)
    SetHandler(kEndSignals[i], OnEndSignal, 0, &saved_handlers.end[i]);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
    SetHandler(kCrashSignals[i], OnCrashSignal, SA_RESETHAND, &saved_handlers.crash[i]);
  SetHandler(SIGTSTP, OnStopSignal, SA_RESTART, &saved_handlers.stop);
  SetHandler(SIGCONT, OnWakeSignal, SA_RESTART, &saved_handlers.cont);
  SetHandler(SIGWINCH, OnWakeSignal, SA_RESTART, &saved_handlers.winch);
}

TerminalModes::~TerminalModes() {
  UndoAll();
  for (std::size_t i = 0; i < kEndSignals.size(); ++i)
    ::sigaction(kEndSignals[i], &saved_handlers.end[i], nullptr);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
    ::sigaction(kCrashSignals[i], &saved_handlers.crash[i], nullptr);
  ::sigaction(SIGTSTP, &saved_handlers.stop, nullptr);
  ::sigaction(SIGCONT, &saved_handlers.cont, nullptr);
  ::sigaction(SIGWINCH, &saved_handlers.winch, nullptr);
  const EndSignalsHeld held;
  image.wake_fd = -1;
  image.fd = -1;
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
  found = image.saved;
  return true;
}

// Never TCSAFLUSH: keys typed ahead stay in the input.
bool TerminalModes::SetInput(Input input, const termios& found, const termios& settings) {
  const EndSignalsHeld held;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return false;
  image.saved = found;
  image.taken = settings;
  image.has_termios = true;
  input_ = input;
  Publish();
  return true;
}

void TerminalModes::Switch(const std::string& on, const std::string& off) {
  const EndSignalsHeld held;
  WriteAll(fd_, on);
  ons_.push_back(on);
  undos_.push_back(off);
  Publish();
}

void TerminalModes::UndoAll() {
  const EndSignalsHeld held;
  if (!Any()) return;
  armed = 0;  // the signal paths have nothing left to do
  std::string undo;
  for (auto it = undos_.rbegin(); it != undos_.rend(); ++it) undo += *it;
  WriteAll(fd_, undo);
  if (input_ != Input::AsFound) ::tcsetattr(fd_, TCSADRAIN, &image.saved);
  input_ = Input::AsFound;
  ons_.clear();
  undos_.clear();
  image.has_termios = false;
  Publish();
}

bool TerminalModes::TakeWake() {
  // The flag as well as the pipe: a key reader may have drained the pipe already.
  bool was_woken = woken != 0;
  woken = 0;
  char buffer[64];
  while (wake_read_.Valid() && ::read(wake_read_.Get(), buffer, sizeof buffer) > 0)
    was_woken = true;
  return was_woken;
}

void TerminalModes::WriteAll(int fd, const std::string& bytes) {
  WriteRaw(fd, bytes.data(), bytes.size());
}

void TerminalModes::Publish() {
  // Called with the end signals held; the crash signals find either image consistent enough,
  // since armed is cleared while the strings change.
  armed = 0;
  std::string undo;
  for (auto it = undos_.rbegin(); it != undos_.rend(); ++it) undo += *it;
  std::string redo;
  for (const auto& on : ons_) redo += on;
  CopyInto(image.undo, image.undo_len, undo);
  CopyInto(image.redo, image.redo_len, redo);
  armed = Any() ? 1 : 0;
}

}  // namespace host
