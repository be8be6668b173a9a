#include "demo/demo_area.h"

#include "huepatch.h"

// The demo's area, as a program of one's own carries one: main screen text, status line,
// window text, a window highlight that is a bar in colour and in mono, window border.
HUEPATCH_AREA(0x1E0F, 0x3F70, 0x1F0F, 0x2F70, 0x1B70);

namespace demo {

colors::ColorsBlock DemoColorsBlock() {
  colors::ColorsBlock block{};
  for (std::size_t k = 0; k < colors::kPairCount; ++k) {
    const huepatch_pair pair = huepatch_read_pair(static_cast<int>(k));
    block[2 * k] = pair.color;
    block[2 * k + 1] = pair.mono;
  }
  return block;
}

}  // namespace demo
