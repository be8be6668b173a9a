#pragma once
// A colors block with the five edited pairs set, for the tests of what the runs make of it.
#include <cstddef>
#include <cstdint>

#include "colors/config_area.h"

namespace testsupport {

// The pairs in the window's order, colour byte then mono byte; the other 26 pairs hold
// `others`' bytes.
inline colors::ColorsBlock WithEditedPairs(const std::uint8_t (&pairs)[5][2],
                                           const colors::ColorsBlock& others) {
  colors::ColorsBlock block = others;
  for (std::size_t part = 0; part < colors::kEditedPairs.size(); ++part) {
    block[2 * colors::kEditedPairs[part].pair] = pairs[part][0];
    block[2 * colors::kEditedPairs[part].pair + 1] = pairs[part][1];
  }
  return block;
}

}  // namespace testsupport
