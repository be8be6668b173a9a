#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace term {

// How a CP437 byte is written: UTF-8 text, or (outside UTF-8) an ASCII byte, or a character
// of the line-drawing set (the vt100 letter: 'q' is the horizontal line).
struct Glyph {
  std::string text;
  bool line_drawing = false;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

Glyph GlyphFor(std::uint8_t ch, bool utf8);

// The vt100 line-drawing letter of a CP437 box character (single or double lines both map to
// the single-line set), or 0 if it is none.
char LineDrawingLetter(std::uint8_t ch);

// The fallback line-drawing map of a terminal without acsc: + - | for the box letters.
std::array<char, 128> AsciiLineDrawing();
// The map from a terminfo acsc string (pairs of vt100 letter and the terminal's character).
std::array<char, 128> LineDrawingFromAcsc(const char* acsc);

}  // namespace term
