#include "host/start/inherited.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace host {
namespace {

bool Closed(int fd) {
  return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// Opens /dev/null as fd, the lowest closed descriptor (an open takes the lowest free number).
bool OpenOnNull(int fd) {
  const int got = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
  if (got == fd) return true;
  if (got >= 0) ::close(got);
  return false;
}

[[noreturn]] void EndUnsafe(const StandardStreams& streams, int err) {
  if (!streams.error_closed) {
    const std::string line = std::string("Cannot open /dev/null for a closed standard stream: ") +
                             std::strerror(err) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  }
  ::_exit(1);
}

}  // namespace

StandardStreams TakeOverInheritedState() {
  StandardStreams streams;
  bool* const closed[] = {&streams.input_closed, &streams.output_closed, &streams.error_closed};
  for (int fd = 0; fd < 3; ++fd) *closed[fd] = Closed(fd);
  // In order, so that each open lands on its own number.
  for (int fd = 0; fd < 3; ++fd) {
    if (*closed[fd] && !OpenOnNull(fd)) EndUnsafe(streams, errno != 0 ? errno : EBADF);
  }
  ::umask(077);
  // Interval timers survive exec: one the parent set would end this run with its signal.
  const itimerval off{};
  for (const int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF}) {
    ::setitimer(timer, &off, nullptr);
  }
  return streams;
}

}  // namespace host
