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

// What a pair colours on the edited program's screen: the screen's own parts, then its
// windows'. The colors screen leaves a blank row between the two groups, and the preview's
// mock-up paints each part in its pair.
enum class ScreenPart { kMainText, kStatusLine, kWindowText, kWindowHighlight, kWindowBorder };

constexpr bool InWindow(ScreenPart part) {
  return part >= ScreenPart::kWindowText;
}

// The pairs the colors screen edits, in screen order. Every other place (the screen's rows,
// its height, the preview, the options, the help, the shell completions) is made from this
// table; one that cannot follow a change fails to build and says what it needs.
struct EditedPair {
  std::size_t pair;
  std::string_view label;
  ScreenPart part;
};
inline constexpr std::array kToolEditedPairs{
    EditedPair{0, "Main Screen Text", ScreenPart::kMainText},
    EditedPair{3, "Status Line", ScreenPart::kStatusLine},
    EditedPair{25, "Window Text", ScreenPart::kWindowText},
    EditedPair{26, "Window Highlight", ScreenPart::kWindowHighlight},
    EditedPair{27, "Window Border", ScreenPart::kWindowBorder},
};
// The table every place reads: the tool's own, or a test build's (a header that defines
// kEditedPairs, given as HUEPATCH_EDITED_PAIRS) to show that every place follows it.
#ifdef HUEPATCH_EDITED_PAIRS
#include HUEPATCH_EDITED_PAIRS
#else
inline constexpr std::array kEditedPairs = kToolEditedPairs;
#endif

// How many pairs of the table colour part.
constexpr std::size_t PairsOfPart(ScreenPart part) {
  std::size_t count = 0;
  for (const EditedPair& edited : kEditedPairs) count += edited.part == part ? 1 : 0;
  return count;
}

}  // namespace colors
