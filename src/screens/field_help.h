#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colors/config_area.h"

namespace screens {

// What F1 shows for a field of the colors screen: what its pair colours in the program, the
// byte's look and contrast, the nearest readable choice (the one --fix makes), and the keys.

// Each field's help number, as the fields are counted from 1 in the order they are added:
// the colour byte of the edited pair `part` (colors::kEditedPairs' order) has 2 part + 1,
// its mono byte 2 part + 2.
struct HelpTopic {
  std::size_t part = 0;
  bool mono = false;
};
constexpr std::uint16_t HelpNumberOf(HelpTopic topic) {
  return static_cast<std::uint16_t>(2 * topic.part + (topic.mono ? 2 : 1));
}
// The field a help number is for; none for a number no field has.
std::optional<HelpTopic> TopicOf(std::uint16_t help_number);

// A piece of a help line: text in the window's colours (plain or as a heading), or a sample
// in an attribute of the target's, drawn as the chart draws it (colour) or as a monochrome
// display shows it (mono).
struct HelpPiece {
  enum class Look : std::uint8_t { Plain, Heading, Sample, MonoSample };
  std::string text;
  Look look = Look::Plain;
  std::uint8_t attr = 0;  // Sample, MonoSample
};
using HelpLine = std::vector<HelpPiece>;

struct HelpPage {
  std::string title;            // for the top of the frame
  std::vector<HelpLine> lines;  // the interior's rows from the first; an empty line is blank
};

// The page for a field, with the byte's value as block (the bytes the preview shows) holds it.
HelpPage FieldHelp(HelpTopic topic, colors::ColorsView block);

// The widest a page's line may be.
inline constexpr int kHelpWidth = 49;

}  // namespace screens
