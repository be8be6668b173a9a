#include "host/console.h"

#include <cerrno>
#include <string>

#include "host/write_all.h"

namespace host {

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
  // A line that cannot be written has nowhere left to be reported.
  WriteAll(fd_, held_);
  held_.clear();
}

int StandardOutputLines::WriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  errno = 0;
  if (WriteAll(STDOUT_FILENO, line)) return 0;
  return errno != 0 ? errno : EIO;  // a write that placed nothing
}

}  // namespace host
