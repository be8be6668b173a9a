#include "host/terminal_tty.h"

#include <fcntl.h>

namespace host {

std::unique_ptr<Tty> Tty::Open() {
  UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return nullptr;
  return std::unique_ptr<Tty>(new Tty(std::move(fd)));
}

std::unique_ptr<Tty> Tty::OpenKeepingTypedKeys() {
  std::unique_ptr<Tty> tty = Open();
  if (tty) tty->Modes().KeepTypedKeys();
  return tty;
}

}  // namespace host
