#include "host/terminal/terminal_tty.h"

#include <fcntl.h>

namespace host {

std::unique_ptr<Tty> Tty::Open() {
  // Not blocking: a terminal that stops reading must never hold a write, so every write
  // waits for room in a poll that signals can end.
  UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return nullptr;
  return std::unique_ptr<Tty>(new Tty(std::move(fd)));
}

std::unique_ptr<Tty> Tty::OpenKeepingTypedKeys() {
  std::unique_ptr<Tty> tty = Open();
  if (tty) tty->Modes().KeepTypedKeys();
  return tty;
}

}  // namespace host
