#pragma once
#include <cstdint>

#include "host/keys.h"

namespace testsupport {

// Short names for the keys of test scripts.
inline host::Key C(char c) {
  return host::Key::Character(static_cast<std::uint8_t>(c));
}
inline host::Key Ctl(char letter) {
  return host::Key::Character(static_cast<std::uint8_t>(letter - 'A' + 1));
}
inline host::Key N(host::KeyName name) {
  return host::Key::Named(name);
}

}  // namespace testsupport
