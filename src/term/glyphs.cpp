/*
 * Turns a character byte into the text a terminal is sent: UTF-8, ASCII, or a line-drawing letter
 * that FrameEncoder maps through the terminal's own table, with ASCII as the fallback.
 */
#include "term/glyphs.h"

#include <string_view>

#include "dos/dos_text.h"

namespace term {
namespace {

constexpr std::string_view kBoxLetters = "jklmnqtuvwx";

}  // namespace

char LineDrawingLetter(std::uint8_t ch) {
  // 0xB3-0xDA: the single- and double-line box characters of code page 437.
  static constexpr char kLetters[] =
      "xuuukkuxkjjjkmvwtqntt"
      "mlvwtqnvvwwmmllnnjl";
  if (ch < 0xB3 || ch > 0xDA) return 0;
  // Double lines share the single ones' letters: 0xC4 (index 17) and 0xCD (index 26) both give
  // 'q'.
  return kLetters[ch - 0xB3];
}

Glyph GlyphFor(std::uint8_t ch, bool utf8) {
  if (utf8) return Glyph{dos::Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&ch), 1))};
  if (ch == 0x00 || ch == 0xFF) return Glyph{" "};  // the blanks
  if (ch >= 0x20 && ch < 0x7F) return Glyph{std::string(1, static_cast<char>(ch))};
  // A 0 from the lookup means no box character, so the byte falls through to '?'.
  if (const char letter = LineDrawingLetter(ch)) return Glyph{std::string(1, letter), true};
  return Glyph{"?"};
}

std::array<char, 128> AsciiLineDrawing() {
  std::array<char, 128> map{};
  for (const char letter : kBoxLetters) map[static_cast<unsigned char>(letter)] = '+';
  map['q'] = '-';
  map['x'] = '|';
  return map;
}

std::array<char, 128> LineDrawingFromAcsc(const char* acsc) {
  std::array<char, 128> map{};
  // Null gives an all-zero map, an odd last character is dropped, and a repeated letter keeps its
  // last pair.
  for (std::string_view pairs = acsc ? acsc : ""; pairs.size() >= 2; pairs.remove_prefix(2)) {
    const auto letter = static_cast<unsigned char>(pairs[0]);
    if (letter < 128) map[letter] = pairs[1];
  }
  return map;
}

}  // namespace term
