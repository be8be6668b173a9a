#include "colors/contrast.h"

#include <algorithm>
#include <cmath>

#include "term/cell_style.h"

namespace colors {
namespace {

// One sRGB channel, 0-255, made linear.
double Linear(std::uint32_t channel) {
  const double c = static_cast<double>(channel) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(std::uint32_t rgb) {
  return 0.2126 * Linear(rgb >> 16 & 0xFF) + 0.7152 * Linear(rgb >> 8 & 0xFF) +
         0.0722 * Linear(rgb & 0xFF);
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t DrawnHue(int pc_colour) {
  return term::Xterm256Rgb(term::NearestXterm256(pc_colour));
}

double AttributeContrast(std::uint8_t attr) {
  return ContrastRatio(DrawnHue(attr & 0x0F), DrawnHue(attr >> 4 & 0x07));
}

std::string RatioText(double ratio) {
  // The tenths are counted with a hair of slack, so that a ratio that is a whole figure in
  // decimal but a hair under it in binary is not shown one tenth lower.
  const auto tenths = static_cast<long>(std::floor(ratio * 10.0 + 1e-9));
  if (tenths >= 100) return std::to_string(tenths / 10) + ":1";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + ":1";
}

bool MonoShowsNoText(std::uint8_t attr) {
  return term::StyleFor(attr, term::ColourDepth::Mono).invisible;
}

}  // namespace colors
