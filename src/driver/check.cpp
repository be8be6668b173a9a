#include "driver/check.h"

#include "colors/contrast.h"
#include "driver/messages.h"
#include "term/hex_digits.h"
#include "term/palette.h"

namespace driver {
namespace {

// Why one pair cannot be read; empty when it can. Built by appending: g++ 12 at -O3 takes
// operator+ on a literal for an overlapping copy (-Wrestrict).
std::string Faults(std::uint8_t color, std::uint8_t mono) {
  std::string faults;
  const double ratio = colors::AttributeContrast(color);
  if (ratio < colors::kReadableRatio) {
    faults.append(colors::RatioText(ratio))
        .append(", under ")
        .append(colors::RatioText(colors::kReadableRatio));
  }
  if (colors::MonoShowsNoText(mono)) {
    if (!faults.empty()) faults.append("; ");
    faults.append("mono ").append(term::TwoHexDigits(mono)).append(" shows no text");
  }
  return faults;
}

}  // namespace

std::vector<std::string> CheckLines(colors::ColorsView block) {
  std::vector<std::string> lines;
  const term::Palette palette(block);
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    const colors::ColorPair pair = palette.Pair(static_cast<int>(edited.pair));
    const std::string faults = Faults(pair.color, pair.mono);
    if (!faults.empty()) {
      lines.push_back(
          messages::ListedPair(pair.color, pair.mono, edited.label).append(": ").append(faults));
    }
  }
  return lines;
}

}  // namespace driver
