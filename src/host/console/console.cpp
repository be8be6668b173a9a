#include "host/console/console.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host/signals/signals.h"
#include "host/unique_fd.h"
#include "host/write_all.h"

namespace host {
namespace {

// How long the lines of a run ended by a Break wait, in all, for a reader that has stopped
// reading (the screen's end has already given a terminal about a second).
constexpr int kBreakPatienceMs = 500;

// Once a Ctrl+C or an end is asked, the rest goes to a terminal, pipe or FIFO through a
// description of its own that does not block (the shell's, shared with this run, is left as
// it is) and waits half a second for room; what finds none is dropped. False then. A socket,
// or a terminal of another user's that cannot be opened again, gets its bytes one at a time,
// each surely fitting, within the same half second.
bool WriteWithPatience(int fd, std::string_view rest) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    WriteAll(fd, rest);
    return true;
  }
  const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd own(::open(own_path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (own.Valid()) return WriteWithin(own.Get(), rest, kBreakPatienceMs);
  return WriteBytewiseWithin(fd, rest, kBreakPatienceMs);
}

// A line waits as long as its reader takes, until a Ctrl+C or an end is asked: the run must
// then end whatever the reader does. False when the reader took nothing in time.
bool WriteLines(int fd, std::string_view lines) {
  std::size_t done = 0;
  if (!EndAsked() && WriteUntilGivenUp(fd, lines, &EndAsked, done) != ECANCELED) return true;
  return WriteWithPatience(fd, lines.substr(done));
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
  std::size_t done = 0;
  return WriteUntilGivenUp(STDOUT_FILENO, line, &EndAsked, done);
}

}  // namespace host
