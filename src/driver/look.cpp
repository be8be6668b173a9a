#include "driver/look.h"

#include <optional>

#include "colors/config_area.h"
#include "colors/pair_label.h"
#include "dos/dos_text.h"
#include "driver/blanks.h"
#include "driver/messages.h"
#include "term/hex_digits.h"

namespace driver {
namespace {

// A look may be any file: a line quoted from it is cut to this many characters.
constexpr std::size_t kQuotedChars = 40;

// The first word of text, taken off it with the blanks after it.
std::string_view TakeWord(std::string_view& text) {
  // With no blank left, find_first_of gives npos, which min turns into the whole text;
  // remove_prefix past the end would be undefined. "1E 0F Main" gives "1E" and leaves "0F Main".
  const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return word;
}

// One line that is not empty: its pair, or what is wrong with it.
struct LineParse {
  std::optional<PairSetting> pair;
  std::string why;
};

LineParse ParseLine(std::string_view line) {
  std::string_view rest = Trimmed(line);
  const std::optional<std::uint8_t> color = term::ByteOfTwoHexDigits(TakeWord(rest));
  const std::optional<std::uint8_t> mono = term::ByteOfTwoHexDigits(TakeWord(rest));
  const std::string_view label = rest;  // Trimmed and TakeWord left no blank at either end
  if (!color || !mono || label.empty()) {
    return {std::nullopt, messages::NotALookLine(dos::PrintableExcerpt(line, kQuotedChars))};
  }
  const colors::LabelMatch match = colors::MatchLabel(label);
  const std::string shown = dos::PrintableExcerpt(label, kQuotedChars);
  if (match.fitting.empty()) return {std::nullopt, messages::LookUnknownLabel(shown)};
  if (!match.Unique()) return {std::nullopt, messages::LookAmbiguousLabel(shown, match.fitting)};
  return {PairSetting{match.fitting.front(), *color, mono}, {}};
}

}  // namespace

LookParse ParseLook(std::string_view text, std::string_view shown_name) {
  LookParse look;
  std::vector<std::size_t> line_of(colors::kEditedPairs.size(), 0);  // 0: not named yet
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline: end is then the size, and end + 1 would go one past it.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Counted before blank lines are passed over, so messages give the line's real place in the
    // text.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);  // a look kept on another system
    if (Trimmed(line).empty()) continue;
    LineParse parsed = ParseLine(line);
    const auto failed = [&](std::string why) {
      return LookParse{{}, messages::BadLookLine(shown_name, number, why)};
    };
    if (!parsed.pair) return failed(std::move(parsed.why));
    std::size_t& named_on = line_of[parsed.pair->edited];
    if (named_on != 0) {
      return failed(
          messages::LookNamesAgain(colors::kEditedPairs[parsed.pair->edited].label, named_on));
    }
    named_on = number;
    look.pairs.push_back(*parsed.pair);
  }
  if (look.pairs.empty()) return {{}, messages::EmptyLook(shown_name)};
  return look;
}

}  // namespace driver
