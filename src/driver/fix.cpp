#include "driver/fix.h"

#include "colors/contrast.h"
#include "colors/readable_choice.h"
#include "term/hex_digits.h"

namespace driver {
namespace {

// "LABEL: OLD -> NEW (what NEW looks like)". Built by appending: g++ 12 at -O3 takes
// operator+ on a literal for an overlapping copy (-Wrestrict).
std::string Change(std::string_view label, std::string_view kind, std::uint8_t old,
                   std::uint8_t chosen, const std::string& look) {
  std::string line(label);
  line.append(": ").append(kind);
  line.append(term::TwoHexDigits(old)).append(" -> ").append(term::TwoHexDigits(chosen));
  line.append(" (").append(look).append(")");
  return line;
}

}  // namespace

std::vector<std::string> FixPairs(colors::ColorsBlock& block) {
  std::vector<std::string> lines;
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    std::uint8_t& color = block[2 * edited.pair];
    std::uint8_t& mono = block[2 * edited.pair + 1];
    if (const std::uint8_t chosen = colors::NearestReadableColor(color); chosen != color) {
      lines.push_back(Change(edited.label, "", color, chosen,
                             colors::RatioText(colors::AttributeContrast(chosen))));
      color = chosen;
    }
    if (const std::uint8_t chosen = colors::ReadableMono(mono); chosen != mono) {
      lines.push_back(Change(edited.label, "mono ", mono, chosen, colors::MonoLook(chosen)));
      mono = chosen;
    }
  }
  return lines;
}

}  // namespace driver
