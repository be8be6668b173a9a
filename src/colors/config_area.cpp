#include "colors/config_area.h"

namespace colors {
namespace {

// Writable storage on purpose: the compiler may not fold these bytes into the code, so the
// values that count are the ones in the executable file at the moment it starts. The ID is
// spelled as single characters so that no string literal (and no second copy) exists.
std::uint8_t own_area[kConfigAreaSize] = {
    21,
    'W', 'i', 'n', 'C', 'o', 'l', 'o', 'r', 's', ' ', 'C', 'o', 'n', 'f', 'i', 'g', ' ', 'A', 'r',
    'e', 'a',
    // pair: 0 1 2 3 4 5 6 7
    0x1E, 0x0F, 0x1E, 0x0F, 0x13, 0x07, 0x3F, 0x70, 0x08, 0x0F, 0x4F, 0x70, 0x1B, 0x07, 0x1E, 0x07,
    // pair: 8 9 10 11 12 13 14 15
    0x17, 0x07, 0x1E, 0x07, 0x31, 0x0F, 0x17, 0x07, 0x13, 0x07, 0x13, 0x0F, 0x30, 0x70, 0x3E, 0x0F,
    // pair: 16 17 18 19 20 21 22 23
    0x3F, 0x70, 0x1E, 0x0F, 0x31, 0x0F, 0x1E, 0x0F, 0x3E, 0x70, 0x17, 0x07, 0x1F, 0x0F, 0x1F, 0x0F,
    // pair: 24 25 26 27 28 29 30
    0x3F, 0x70, 0x1F, 0x0F, 0x1F, 0x0F, 0x1B, 0x70, 0x1E, 0x09, 0x3F, 0x70, 0x4F, 0x70};

}  // namespace

std::span<const std::uint8_t, kConfigAreaSize> OwnConfigArea() {
  return std::span<const std::uint8_t, kConfigAreaSize>(own_area, kConfigAreaSize);
}

std::string_view OwnColorsBlockId() {
  return std::string_view(reinterpret_cast<const char*>(own_area + 1), own_area[0]);
}

ColorsView OwnColorsBlock() { return ColorsView(own_area + 1 + kIdLength, kColorsBlockSize); }

}  // namespace colors
