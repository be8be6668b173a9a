#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "term/palette.h"

namespace colors {

inline constexpr std::size_t kIdLength = 21;
inline constexpr std::size_t kPairCount = term::Palette::kPairCount;
inline constexpr std::size_t kColorsBlockSize = 2 * kPairCount;                   // 62
inline constexpr std::size_t kConfigAreaSize = 1 + kIdLength + kColorsBlockSize;  // 84

// A pair k is bytes 2k (colour attribute) and 2k + 1 (mono attribute); term::Palette reads
// them by pair.
using ColorPair = term::ColorPair;

using ColorsBlock = std::array<std::uint8_t, kColorsBlockSize>;
using ColorsView = std::span<const std::uint8_t, kColorsBlockSize>;

// The executable's own configuration area (length byte 21, the ID characters, the block),
// as it stands in the file. Read at run time so that a patched file shows its new colours.
// The ID characters exist nowhere else in the executable, so the search key is taken from
// here too.
std::span<const std::uint8_t, kConfigAreaSize> OwnConfigArea();

// The search key: the area's ID characters, as many as its length byte says.
std::string_view OwnColorsBlockId();

// The colour set of the program's own windows.
ColorsView OwnColorsBlock();

// The five pairs the colors screen edits, in screen order.
struct EditedPair {
  std::size_t pair;
  std::string_view label;
};
inline constexpr std::array<EditedPair, 5> kEditedPairs{{
    {0, "Main Screen Text"},
    {3, "Status Line"},
    {25, "Window Text"},
    {26, "Window Highlight"},
    {27, "Window Border"},
}};

}  // namespace colors
