#include "host/console/console.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "host/signals/signals.h"
#include "host/unique_fd.h"
#include "host/write_all.h"

namespace host {
namespace {

// How long the lines of a run ended by a Break wait, in all, for a terminal that has stopped
// reading (the screen's end has already given it about a second).
constexpr int kBreakPatienceMs = 500;

// After a Break the run must end whatever the terminal does: on a terminal the lines go
// through a description of their own that does not block (the shell's, shared with this
// run, is left as it is), wait about a second for room, and what finds none is dropped.
// Anywhere else, and on every other run, a line waits as long as its reader takes. False
// when the terminal took nothing in time.
bool WriteLines(int fd, std::string_view lines) {
  if (BreakPending() && ::isatty(fd)) {
    const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
    UniqueFd own(::open(own_path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (own.Valid()) return WriteWithin(own.Get(), lines, kBreakPatienceMs);
  }
  WriteAll(fd, lines);
  return true;
}

}  // namespace

ConsoleLines::ConsoleLines(std::function<bool()> screen_up, int fd)
    : screen_up_(std::move(screen_up)), fd_(fd) {}

ConsoleLines::~ConsoleLines() {
  WriteHeld();
}

void ConsoleLines::WriteLine(std::string_view text) {
  held_.append(text).push_back('\n');
  if (screen_up_ && screen_up_()) return;
  WriteHeld();
}

void ConsoleLines::WriteHeld() {
  if (held_.empty()) return;
  // A line that cannot be written has nowhere left to be reported; once a terminal has taken
  // nothing after a Break, the lines after it are not waited for again.
  if (!stuck_) stuck_ = !WriteLines(fd_, held_);
  held_.clear();
}

int StandardOutputLines::WriteLine(std::string_view text) {
  if (closed_) return EBADF;
  std::string line(text);
  line += '\n';
  errno = 0;
  if (WriteAll(STDOUT_FILENO, line)) return 0;
  return errno != 0 ? errno : EIO;  // a write that placed nothing
}

}  // namespace host
