#pragma once
#include "term/keys.h"

namespace term {

// Where the entry screen's keys come from: the terminal, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key arrives. Never fails: a keyboard that is gone gives KeyName::Closed.
  virtual Key ReadKey() = 0;
};

}  // namespace term
