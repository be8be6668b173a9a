#include "host/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/write_all.h"

namespace host {

ConsoleLines::ConsoleLines() : tty_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

void ConsoleLines::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  // A line that cannot be written has nowhere left to be reported.
  WriteAll(tty_.Valid() ? tty_.Get() : STDERR_FILENO, line);
}

int StandardOutputLines::WriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  errno = 0;
  if (WriteAll(STDOUT_FILENO, line)) return 0;
  return errno != 0 ? errno : EIO;  // a write that placed nothing
}

}  // namespace host
