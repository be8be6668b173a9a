#pragma once
#include <array>
#include <cstdint>

namespace testsupport {

// A colour set in which pair k is colour 0xA0 + k and mono 0xC0 + k, so a cell shows which
// pair, and which half of it, painted it.
inline std::array<std::uint8_t, 62> TaggedColors() {
  std::array<std::uint8_t, 62> block{};
  for (int k = 0; k < 31; ++k) {
    block[static_cast<std::size_t>(2 * k)] = static_cast<std::uint8_t>(0xA0 + k);
    block[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(0xC0 + k);
  }
  return block;
}
constexpr std::uint8_t TaggedColor(int pair) {
  return static_cast<std::uint8_t>(0xA0 + pair);
}
constexpr std::uint8_t TaggedMono(int pair) {
  return static_cast<std::uint8_t>(0xC0 + pair);
}

}  // namespace testsupport
