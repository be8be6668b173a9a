#include "screens/field_help.h"

#include <array>
#include <string_view>

#include "colors/contrast.h"
#include "colors/readable_choice.h"
#include "term/hex_digits.h"

namespace screens {
namespace {

using Look = HelpPiece::Look;

// What each edited pair colours in the program, in colors::kEditedPairs' order.
constexpr std::array<std::string_view, colors::kEditedPairs.size()> kWhatItColours{{
    "Colours the main screen's text and background.",
    "Colours the status line at the screen's foot.",
    "Colours the text and background inside windows.",
    "Colours the highlighted line of a window.",
    "Colours the frame of each window and its title.",
}};

// The keys in short; the manual lists them all.
struct KeyLine {
  std::string_view keys, what;
};
constexpr KeyLine kKeys[] = {
    {"0-9, A-F", "type hex digits"},
    {"Tab, Enter", "next field (Shift+Tab: back)"},
    {"arrows, PgUp/Dn", "move between the fields"},
    {"Ins", "insert or overtype"},
    {"^R, ^Y", "restore the field, clear it"},
    {"click", "a chart value, or a field"},
    {"Ctrl+Enter, ^J", "accept: write the block back"},
    {"Esc", "leave without writing"},
};
constexpr std::size_t kKeyColumn = 16;

// Appended, not "lead" + std::string: g++ 12 at -O2 warns falsely (-Wrestrict) on that
// operator's insert at the front.
std::string Joined(std::string_view lead, std::string_view text) {
  std::string joined(lead);
  joined += text;
  return joined;
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

constexpr std::string_view kSample = " Sample ";
constexpr std::size_t kLabelColumn = 10;

// " Now       2F  Sample   2.9:1, under 4.5:1": a label, the byte, a sample of it, a note.
HelpLine ByteLine(std::string_view label, std::uint8_t attr, bool mono, std::string note) {
  return {{Joined(" ", Padded(label, kLabelColumn)), Look::Heading},
          {term::TwoHexDigits(attr) + "  ", Look::Plain},
          {std::string(kSample), mono ? Look::MonoSample : Look::Sample, attr},
          {Joined("  ", note), Look::Plain}};
}

std::string ColourNote(std::uint8_t attr) {
  const double ratio = colors::AttributeContrast(attr);
  const std::string needed = colors::RatioText(colors::kReadableRatio);
  return colors::RatioText(ratio) + (ratio < colors::kReadableRatio ? ", under " : ", reaches ") +
         needed;
}

std::vector<HelpLine> ByteLines(HelpTopic topic, std::uint8_t attr) {
  const std::uint8_t chosen =
      topic.mono ? colors::ReadableMono(attr) : colors::NearestReadableColor(attr);
  std::vector<HelpLine> lines;
  lines.push_back(
      ByteLine("Now", attr, topic.mono, topic.mono ? colors::MonoLook(attr) : ColourNote(attr)));
  if (chosen == attr) {
    lines.push_back(ByteLine("Readable", attr, topic.mono, "already (--fix keeps it)"));
  } else {
    const std::string look = topic.mono ? colors::MonoLook(chosen)
                                        : colors::RatioText(colors::AttributeContrast(chosen));
    lines.push_back(ByteLine("Readable", chosen, topic.mono, look + " (--fix)"));
  }
  return lines;
}

}  // namespace

std::optional<HelpTopic> TopicOf(std::uint16_t help_number) {
  if (help_number < 1 || help_number > 2 * colors::kEditedPairs.size()) return std::nullopt;
  return HelpTopic{static_cast<std::size_t>(help_number - 1) / 2, help_number % 2 == 0};
}

HelpPage FieldHelp(HelpTopic topic, colors::ColorsView block) {
  const colors::EditedPair& edited = colors::kEditedPairs[topic.part];
  const std::uint8_t attr = block[2 * edited.pair + (topic.mono ? 1 : 0)];
  HelpPage page;
  page.title = Joined(Joined(" Help: ", edited.label), " ");
  page.lines.push_back({{Joined(" ", kWhatItColours[topic.part]), Look::Plain}});
  page.lines.push_back({{topic.mono ? " Its mono byte, as monochrome displays show it."
                                    : " Its colour byte, as colour screens show it.",
                         Look::Plain}});
  page.lines.push_back({});
  for (HelpLine& line : ByteLines(topic, attr)) page.lines.push_back(std::move(line));
  page.lines.push_back({});
  page.lines.push_back({{" Keys (the manual lists them all)", Look::Heading}});
  for (const KeyLine& key : kKeys) {
    page.lines.push_back({{Joined(" ", Padded(key.keys, kKeyColumn)), Look::Heading},
                          {std::string(key.what), Look::Plain}});
  }
  return page;
}

}  // namespace screens
