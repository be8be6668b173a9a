#include "host/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace host {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ConsoleLines::ConsoleLines() : tty_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

void ConsoleLines::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteAll(tty_.Valid() ? tty_.Get() : STDERR_FILENO, line);
}

}  // namespace host
