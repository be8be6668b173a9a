#include "colors/contrast.h"

#include <algorithm>
#include <array>

#include "term/attribute_colors.h"
#include "term/cell_style.h"

namespace colors {
namespace {

// x to the power 2.4 for x in (0, 1], as x^2 times the square of its fifth root, the root by
// Newton's method from above. Worked out while compiling, so that the tool calls no pow and
// needs no libm to load at start.
constexpr double PowerTwoPointFour(double x) {
  double root = 1.0;
  for (int step = 0; step < 64; ++step) {
    const double next = (4.0 * root + x / (root * root * root * root)) / 5.0;
    if (next >= root) break;  // from above, the iterates fall until rounding stops them
    root = next;
  }
  return x * x * root * root;
}

// One sRGB channel, 0-255, made linear.
constexpr double LinearChannel(std::uint32_t channel) {
  const double c = static_cast<double>(channel) / 255.0;
  return c <= 0.04045 ? c / 12.92 : PowerTwoPointFour((c + 0.055) / 1.055);
}

constexpr std::array<double, 256> kLinear = [] {
  std::array<double, 256> table{};
  for (std::uint32_t channel = 0; channel < table.size(); ++channel) {
    table[channel] = LinearChannel(channel);
  }
  return table;
}();

}  // namespace

double LinearSrgb(std::uint32_t channel) {
  return kLinear[channel & 0xFF];
}

double RelativeLuminance(std::uint32_t rgb) {
  return 0.2126 * LinearSrgb(rgb >> 16) + 0.7152 * LinearSrgb(rgb >> 8) + 0.0722 * LinearSrgb(rgb);
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t DrawnHue(int pc_color) {
  return term::Xterm256Rgb(term::NearestXterm256(pc_color));
}

double AttributeContrast(std::uint8_t attr) {
  return ContrastRatio(DrawnHue(attr & 0x0F), DrawnHue(attr >> 4 & 0x07));
}

std::string RatioText(double ratio) {
  // The tenths are counted with a hair of slack, so that a ratio that is a whole figure in
  // decimal but a hair under it in binary is not shown one tenth lower.
  // A ratio is at least 1, so the cast cuts as floor would.
  const auto tenths = static_cast<long>(ratio * 10.0 + 1e-9);
  if (tenths >= 100) return std::to_string(tenths / 10) + ":1";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + ":1";
}

bool MonoShowsNoText(std::uint8_t attr) {
  return term::StyleFor(attr, term::ColorDepth::Mono).invisible;
}

std::string MonoLook(std::uint8_t attr) {
  const term::CellStyle style = term::StyleFor(attr, term::ColorDepth::Mono);
  if (style.invisible) return "shows no text";
  std::string look = style.reverse     ? "reverse"
                     : style.underline ? "underlined"
                     : style.bold      ? "bright"
                                       : "normal";
  if (style.blink) look.append(", blinking");
  return look;
}

}  // namespace colors
