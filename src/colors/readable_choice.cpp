#include "colors/readable_choice.h"

namespace colors {
namespace {

constexpr int kColors = 16;

// x to the power 1/3 for x in [0, 1], by Newton's method from above (the tool calls no
// maths library).
constexpr double CubeRoot(double x) {
  if (x <= 0.0) return 0.0;
  double root = 1.0;
  for (int step = 0; step < 200; ++step) {
    const double next = (2.0 * root + x / (root * root)) / 3.0;
    if (next >= root) break;  // from above, the iterates fall until rounding stops them
    root = next;
  }
  return root;
}

struct OkLab {
  double l, a, b;
};

// Ottosson's matrices: linear sRGB to cone responses, then their cube roots to L, a, b.
OkLab OkLabOf(std::uint32_t rgb) {
  const double r = LinearSrgb(rgb >> 16), g = LinearSrgb(rgb >> 8), b = LinearSrgb(rgb);
  const double l = CubeRoot(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = CubeRoot(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = CubeRoot(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double SquaredDistance(int pc_color_a, int pc_color_b) {
  const OkLab p = OkLabOf(DrawnHue(pc_color_a & 15)), q = OkLabOf(DrawnHue(pc_color_b & 15));
  const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// Whether foreground a, of contrast ratio_a, is a better choice than b, of ratio_b, for text
// that was in `old`: nearer, then of higher contrast, then of the lower number.
bool Better(int old, int a, double ratio_a, int b, double ratio_b) {
  const double da = SquaredDistance(old, a), db = SquaredDistance(old, b);
  if (da != db) return da < db;
  if (ratio_a != ratio_b) return ratio_a > ratio_b;
  return a < b;
}

}  // namespace

double PerceivedDistance(int pc_color_a, int pc_color_b) {
  // The root of the square by Newton's method, as above; distances lie between 0 and 2.
  const double square = SquaredDistance(pc_color_a, pc_color_b);
  if (square <= 0.0) return 0.0;
  double root = 2.0;
  for (int step = 0; step < 200; ++step) {
    const double next = (root + square / root) / 2.0;
    if (next >= root) break;
    root = next;
  }
  return root;
}

std::uint8_t NearestReadableColor(std::uint8_t attr, double threshold) {
  if (AttributeContrast(attr) >= threshold) return attr;
  const auto kept = static_cast<std::uint8_t>(attr & 0xF0);  // background and blink
  const int old = attr & 0x0F;
  int best = -1, strongest = 0;
  double best_ratio = 0.0, strongest_ratio = 0.0;
  for (int fg = 0; fg < kColors; ++fg) {
    const double ratio = AttributeContrast(static_cast<std::uint8_t>(kept | fg));
    if (ratio > strongest_ratio) {
      strongest = fg;
      strongest_ratio = ratio;
    }
    if (ratio < threshold) continue;
    if (best < 0 || Better(old, fg, ratio, best, best_ratio)) {
      best = fg;
      best_ratio = ratio;
    }
  }
  return static_cast<std::uint8_t>(kept | (best < 0 ? strongest : best));
}

std::uint8_t ReadableMono(std::uint8_t attr) {
  if (!MonoShowsNoText(attr)) return attr;
  return static_cast<std::uint8_t>(attr | 0x07);
}

}  // namespace colors
