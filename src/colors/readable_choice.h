#pragma once
#include <cstdint>

#include "colors/contrast.h"

namespace colors {

// The nearest byte that can be read, in place of one that cannot: what --fix writes and what
// the help window offers.

// How far apart two PC colours look in the hues the tool draws them with: the Euclidean
// distance of their OKLab coordinates (Ottosson's perceptual space, where equal distances
// look about equally different; 0 for the same hue, about 1 from black to white).
double PerceivedDistance(int pc_color_a, int pc_color_b);

// The colour attribute to put in place of attr: attr itself when its contrast reaches
// threshold; else the same background and blink bit with the foreground, of those whose
// contrast reaches threshold, that looks nearest to attr's own (PerceivedDistance); on a tie,
// the one of higher contrast, then the lower colour number. On a background where no
// foreground reaches threshold (none with the 16 drawn hues and kReadableRatio), the
// foreground of highest contrast.
std::uint8_t NearestReadableColor(std::uint8_t attr, double threshold = kReadableRatio);

// The mono attribute to put in place of attr: attr itself when it shows text; else the same
// attribute with white text (foreground bits 0-2 set), so that 00, 08, 80 and 88 become
// normal 07, bright 0F and their blinking forms 87 and 8F.
std::uint8_t ReadableMono(std::uint8_t attr);

}  // namespace colors
