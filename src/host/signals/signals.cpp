#include "host/signals/signals.h"

#include <setjmp.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/write_all.h"

namespace host {
namespace {

// ---- State the handlers share with the run -------------------------------------------------

volatile std::sig_atomic_t break_pressed = 0;
volatile std::sig_atomic_t break_key_left = 0;
volatile std::sig_atomic_t resized = 0;  // a SIGWINCH since the last TakeResized
volatile std::sig_atomic_t resumed = 0;  // a continue after a stop since the last TakeResumed
volatile std::sig_atomic_t armed = 0;    // 1 while the terminal has something to give back
int wake_pipe = -1;  // the write end of the event source's wake pipe; -1 for none

// The terminal as the handlers give it back, copied in while the signals are held.
struct TerminalImage {
  int fd = -1;
  std::array<char, 4096> undo{};
  std::size_t undo_len = 0;
  std::array<char, 4096> redo{};
  std::size_t redo_len = 0;
  bool has_termios = false;
  termios found{};
  termios taken{};
};
TerminalImage image;

// Async-signal-safe: write(), poll(), tcflush() and tcsetattr() only. Input typed for the
// screen and not read is dropped, so that it never reaches the shell.
void GiveTerminalBack() {
  if (!armed) return;
  armed = 0;
  const std::string_view undo(image.undo.data(), image.undo_len);
  WriteDroppingStuck(image.fd, undo, kGiveBackPatienceMs);
  if (image.has_termios) {
    ::tcflush(image.fd, TCIFLUSH);
    ::tcsetattr(image.fd, TCSANOW, &image.found);
  }
}

void TakeTerminalAgain() {
  if (image.has_termios) ::tcsetattr(image.fd, TCSANOW, &image.taken);
  WriteAll(image.fd, std::string_view(image.redo.data(), image.redo_len));
  armed = 1;
}

// Wakes the event source's poll; the flags tell it why. Keeps errno for the handler it runs in.
void Wake() {
  if (wake_pipe < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe, &byte, 1);  // full pipe: woken already
  errno = saved_errno;
}

// ---- Handlers ------------------------------------------------------------------------------

extern "C" void OnBreak(int) {
  break_pressed = 1;
  break_key_left = 1;
  Wake();
}

extern "C" void OnEnd(int signal_number) {
  GiveTerminalBack();
  ::_exit(128 + signal_number);
}

extern "C" void OnCrash(int signal_number) {
  GiveTerminalBack();
  // SA_RESETHAND put the default action back: the raised signal ends the run as it would have.
  ::raise(signal_number);
}

extern "C" void OnStop(int);

extern "C" void OnResize(int) {
  resized = 1;
  Wake();
}

extern "C" void OnContinue(int) {
  resumed = 1;
  Wake();
}

// ---- The table -----------------------------------------------------------------------------

enum class From : std::uint8_t {
  Start,     // InstallRunSignalHandlers
  Terminal,  // InstallTerminalSignalHandlers
  Both,
};

// SA_RESETHAND is an unsigned 0x80000000, which an int in braces does not take as it stands.
constexpr int kOnce = static_cast<int>(SA_RESETHAND);

struct Handling {
  int number;
  void (*handler)(int);
  int flags;
  From from;
  bool held;  // by SignalsHeld, and while any of these handlers runs
};

constexpr Handling kHandlings[] = {
    {SIGINT, OnBreak, SA_RESTART, From::Start, true},
    {SIGTERM, OnEnd, 0, From::Both, true},
    {SIGHUP, OnEnd, 0, From::Both, true},
    {SIGQUIT, OnEnd, 0, From::Both, true},
    // Signals whose default would end the run wherever it stands (between two writes of a
    // block, the terminal still taken): they end it as SIGTERM does.
    {SIGALRM, OnEnd, 0, From::Both, true},
    {SIGUSR1, OnEnd, 0, From::Both, true},
    {SIGUSR2, OnEnd, 0, From::Both, true},
    {SIGVTALRM, OnEnd, 0, From::Both, true},
    {SIGPROF, OnEnd, 0, From::Both, true},
    {SIGXCPU, OnEnd, 0, From::Both, true},
    {SIGIO, OnEnd, 0, From::Both, true},
    {SIGPWR, OnEnd, 0, From::Both, true},
    {SIGSEGV, OnCrash, kOnce, From::Terminal, false},
    {SIGABRT, OnCrash, kOnce, From::Terminal, false},
    {SIGBUS, OnCrash, kOnce, From::Terminal, false},
    {SIGFPE, OnCrash, kOnce, From::Terminal, false},
    {SIGILL, OnCrash, kOnce, From::Terminal, false},
    {SIGTRAP, OnCrash, kOnce, From::Terminal, false},
    {SIGSYS, OnCrash, kOnce, From::Terminal, false},
    {SIGTSTP, OnStop, SA_RESTART, From::Terminal, true},
    {SIGCONT, OnContinue, SA_RESTART, From::Terminal, false},
    {SIGWINCH, OnResize, SA_RESTART, From::Terminal, true},
};

// The handlers that InstallTerminalSignalHandlers replaced, by row of the table.
struct sigaction replaced[std::size(kHandlings)];

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const Handling& h : kHandlings) {
    if (h.held) sigaddset(&set, h.number);
  }
  return set;
}

void SetHandler(int number, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = HeldSet();
  action.sa_flags = flags;
  ::sigaction(number, &action, old);
}

void Install(bool terminal) {
  for (std::size_t i = 0; i < std::size(kHandlings); ++i) {
    const Handling& h = kHandlings[i];
    const bool wanted = h.from == From::Both || (h.from == From::Terminal) == terminal;
    if (wanted) SetHandler(h.number, h.handler, h.flags, terminal ? &replaced[i] : nullptr);
  }
}

extern "C" void OnStop(int) {
  const int saved_errno = errno;
  const bool was_armed = armed != 0;
  GiveTerminalBack();
  SetHandler(SIGTSTP, SIG_DFL, 0, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetHandler(SIGTSTP, OnStop, SA_RESTART, nullptr);
  if (was_armed) TakeTerminalAgain();
  resumed = 1;
  Wake();
  errno = saved_errno;
}

extern "C" void AtExitGiveTerminalBack() {
  GiveTerminalBack();
}

void CopyInto(std::array<char, 4096>& buffer, std::size_t& len, std::string_view bytes) {
  len = std::min(bytes.size(), buffer.size());
  if (len > 0) std::memcpy(buffer.data(), bytes.data(), len);
}

// ---- The bus-fault guard -------------------------------------------------------------------

struct BusGuard {
  sigjmp_buf jump;
  const void* begin;
  const void* end;
  struct sigaction previous;
};
thread_local BusGuard* active_guard = nullptr;

extern "C" void OnBusFault(int signal_number, siginfo_t* info, void*) {
  BusGuard* guard = active_guard;
  const auto* addr = static_cast<const std::uint8_t*>(info->si_addr);
  if (guard != nullptr && addr >= static_cast<const std::uint8_t*>(guard->begin) &&
      addr < static_cast<const std::uint8_t*>(guard->end)) {
    siglongjmp(guard->jump, 1);
  }
  // Not the guarded bytes': the previous handling acts when the instruction faults again.
  if (guard != nullptr) {
    ::sigaction(signal_number, &guard->previous, nullptr);
  } else {
    ::signal(signal_number, SIG_DFL);
  }
}

}  // namespace

void InstallRunSignalHandlers() {
  Install(false);
  // A mask inherited from whoever started the run would keep Ctrl+C, an end or a stop from
  // ever arriving: every signal the table handles is let in.
  sigset_t handled;
  sigemptyset(&handled);
  for (const Handling& h : kHandlings) sigaddset(&handled, h.number);
  ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
  // A write over the file-size limit fails (EFBIG) and is put right like any failed write,
  // where the default action would end the run between two writes of one block. A reader
  // that went away loses its lines (EPIPE); the run still finishes what it began.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

void InstallTerminalSignalHandlers() {
  static const bool registered = std::atexit(AtExitGiveTerminalBack) == 0;
  (void)registered;
  Install(true);
}

void RestoreTerminalSignalHandlers() {
  for (std::size_t i = 0; i < std::size(kHandlings); ++i) {
    if (kHandlings[i].from != From::Start) ::sigaction(kHandlings[i].number, &replaced[i], nullptr);
  }
}

bool BreakPending() {
  return break_pressed != 0;
}

void ClearBreak() {
  break_pressed = 0;
  break_key_left = 0;
}

bool TakeBreakKey() {
  if (break_key_left == 0) return false;
  break_key_left = 0;
  return true;
}

bool EndAsked() {
  if (BreakPending()) return true;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const Handling& h : kHandlings) {
    const bool ends = h.handler == OnBreak || h.handler == OnEnd;
    if (ends && ::sigismember(&pending, h.number) == 1) return true;
  }
  return false;
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = HeldSet();
  ::pthread_sigmask(SIG_BLOCK, &held, &old_);
}

SignalsHeld::~SignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

void AttachTerminal(int tty_fd) {
  image = TerminalImage{};
  image.fd = tty_fd;
  armed = 0;
}

void DetachTerminal() {
  armed = 0;
  image.fd = -1;
}

void AttachWakePipe(int wake_fd) {
  wake_pipe = wake_fd;
}

void PublishTerminalRestore(const TerminalRestore& restore) {
  // The crash signals are not held: they find either image consistent enough, since armed is
  // cleared while the strings change.
  armed = 0;
  CopyInto(image.undo, image.undo_len, restore.undo);
  CopyInto(image.redo, image.redo_len, restore.redo);
  image.has_termios = restore.found != nullptr;
  if (restore.found != nullptr) image.found = *restore.found;
  if (restore.taken != nullptr) image.taken = *restore.taken;
  armed = restore.armed ? 1 : 0;
}

bool TakeResized() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

bool TakeResumed() {
  const bool was = resumed != 0;
  resumed = 0;
  return was;
}

bool WithBusFaultsCaught(const void* begin, const void* end, void (*look)(void* context),
                         void* context) {
  BusGuard guard{};
  guard.begin = begin;
  guard.end = end;
  struct sigaction action {};
  action.sa_sigaction = OnBusFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &guard.previous) != 0) return false;
  volatile bool finished = false;
  if (sigsetjmp(guard.jump, 1) == 0) {
    active_guard = &guard;
    look(context);
    finished = true;
  }
  active_guard = nullptr;
  ::sigaction(SIGBUS, &guard.previous, nullptr);
  return finished;
}

}  // namespace host
