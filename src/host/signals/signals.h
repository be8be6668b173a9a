#pragma once
// Every signal the run handles, in one place: the break flag, the signals that end or stop
// the run, the crashes, the held-signals scope, what the handlers give back to the terminal,
// and the guard that turns a mapped file's bus fault into an error.
#include <signal.h>

#include <string_view>

struct termios;

namespace host {

// ---- Handlers ------------------------------------------------------------------------------

// From the start of the run: SIGINT (Ctrl+C) only sets the break flag; SIGTERM, SIGHUP and
// SIGQUIT end the run with exit code 128 + the signal (nothing needs restoring yet, and a
// quit is no crash to dump core for), and so do the other signals whose default would end
// it (SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR). Whatever the run
// inherited, these and the signals the terminal's handlers take are unblocked; SIGXFSZ and SIGPIPE
// are ignored, so that a file-size limit or a reader that went away fails a write instead of ending
// the run half-way.
void InstallRunSignalHandlers();

// While the terminal's modes are switched (TerminalModes): SIGTERM and the others that end
// the run give the terminal back, then end the run with 128 + the signal; a crash (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) gives it back and is raised again; SIGTSTP
// gives it back before the stop and takes it again on continuing; SIGWINCH and SIGCONT set their
// flags and wake the event source. Restore puts back the handlers these replaced.
void InstallTerminalSignalHandlers();
void RestoreTerminalSignalHandlers();

// ---- The break flag ------------------------------------------------------------------------

// Ctrl+C outside the entry screen is this host's Ctrl+Break: the driver acts on the flag
// after its next message line, and the key source turns it into a Break key.
bool BreakPending();
void ClearBreak();
// Each Ctrl+C outside the screen also leaves one Break key for the screen. Taking that key
// keeps the flag: the run still ends with "^C" after its outcome line. A Ctrl+C typed on the
// screen is a key of its own and clears the flag instead.
bool TakeBreakKey();
// A Ctrl+C (the break flag, or SIGINT held back) or a signal that ends the run held back: a
// wait of the run's own ends at once.
bool EndAsked();

// ---- Holding signals back ------------------------------------------------------------------

// Holds back the signals that end or stop the run or repaint it (SIGTERM and the others
// that end it, SIGINT, SIGTSTP, SIGWINCH) while it lives, so that a frame on the terminal or a
// block written to a file is never cut in half; they arrive when it goes.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  // The mask of before the hold: to wait with, letting the held signals in meanwhile.
  const sigset_t& Before() const { return old_; }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// ---- What the handlers give back to the terminal -------------------------------------------

// A handler may only write bytes and call tcsetattr, so what it gives back to the terminal on
// an end, a crash or a stop, and takes again on continuing, is prepared in advance.
struct TerminalRestore {
  bool armed = false;              // anything to give back at all
  std::string_view undo;           // written on an end, a crash or a stop, newest mode first
  std::string_view redo;           // written on continuing, oldest mode first
  const termios* found = nullptr;  // put back with the undo; null: the settings were never changed
  const termios* taken = nullptr;  // set again on continuing
};

// The terminal the handlers act on; Detach when it goes. Both with the signals held.
void AttachTerminal(int tty_fd);
void DetachTerminal();
// The write end of the pipe that SIGINT, SIGWINCH and SIGCONT wake the event source through
// (-1 for none); with the signals held.
void AttachWakePipe(int wake_fd);
// Replaces what the handlers give back; with the signals held. The bytes are copied.
void PublishTerminalRestore(const TerminalRestore& restore);
// Whether a resize (SIGWINCH), or a continue after a stop, came since the last call.
bool TakeResized();
bool TakeResumed();

// ---- Faults of a mapped file ---------------------------------------------------------------

// Runs look(context), which reads mapped bytes in [begin, end). A file that shrinks under its
// mapping turns a look at the lost pages into SIGBUS, and so does a disk error: such a fault
// ends look at once and gives false instead of ending the run. look is jumped out of, so it
// must own nothing that needs a destructor. Faults elsewhere go to the handling that was
// there before.
bool WithBusFaultsCaught(const void* begin, const void* end, void (*look)(void* context),
                         void* context);

}  // namespace host
