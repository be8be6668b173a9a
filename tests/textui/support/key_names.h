#pragma once
#include <cstdint>

#include "term/keys.h"

namespace testsupport {

// Short names for the keys of test scripts.
inline term::Key C(char c) {
  return term::Key::Character(static_cast<std::uint8_t>(c));
}
inline term::Key Ctl(char letter) {
  return term::Key::Character(static_cast<std::uint8_t>(letter - 'A' + 1));
}
inline term::Key N(term::KeyName name) {
  return term::Key::Named(name);
}

}  // namespace testsupport
