#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace term {

// A colour attribute and the attribute a monochrome screen shows in its place.
struct ColorPair {
  std::uint8_t color;
  std::uint8_t mono;
};

// The pairs that windows and entry screens paint their parts with.
enum class PairRole : std::uint8_t {
  Interior = 0,
  ControlChar = 1,  // control characters shown inside a field
  Frame = 2,
  Shadow = 4,
  Prompt = 6,
  CurrentPrompt = 7,
  Field = 9,
  CurrentField = 10,
};

// A colour set: 31 colour/mono pairs in 62 bytes, pair k in bytes 2k and 2k + 1. It looks at
// bytes held elsewhere, which must outlive it; without bytes every pair is 07/07.
class Palette {
 public:
  static constexpr std::size_t kPairCount = 31;
  using Bytes = std::span<const std::uint8_t, 2 * kPairCount>;

  Palette() = default;
  explicit Palette(Bytes bytes) : bytes_(bytes.data()) {}

  // Pair k; 07/07 for a k outside 0-30.
  ColorPair Pair(int k) const {
    if (bytes_ == nullptr || k < 0 || k >= static_cast<int>(kPairCount)) return {0x07, 0x07};
    const auto at = static_cast<std::size_t>(2 * k);
    return {bytes_[at], bytes_[at + 1]};
  }
  ColorPair Pair(PairRole role) const { return Pair(static_cast<int>(role)); }

 private:
  const std::uint8_t* bytes_ = nullptr;
};

}  // namespace term
