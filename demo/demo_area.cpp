#include "demo/demo_area.h"

#include <cstdint>

namespace demo {
namespace {

// Writable storage, as for HUEPATCH's own area: the compiler may not fold these bytes into
// the code, so the program paints with the values in its file. The ID is spelled as single
// characters so that the file holds it once, here.
std::uint8_t demo_area[colors::kConfigAreaSize] = {
    21, 'W', 'i', 'n', 'C', 'o', 'l', 'o', 'r', 's', ' ', 'C', 'o', 'n', 'f', 'i', 'g', ' ', 'A',
    'r', 'e', 'a',
    // pair 0 Main Screen Text; 1 and 2 unused; 3 Status Line
    0x1E, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x3F, 0x70,
    // pairs 4 to 24: unused
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    // pair 25 Window Text, 26 Window Highlight (a bar in colour and in mono), 27 Window
    // Border; 28 to 30 unused
    0x1F, 0x0F, 0x2F, 0x70, 0x1B, 0x70, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07};

}  // namespace

colors::ColorsView DemoColorsBlock() {
  return colors::ColorsView(demo_area + 1 + colors::kIdLength, colors::kColorsBlockSize);
}

}  // namespace demo
