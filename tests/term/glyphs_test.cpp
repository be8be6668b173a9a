/*
 * Checks both modes of GlyphFor. With true, each byte gives its own Unicode character as text;
 * with false, box bytes give a letter flagged line_drawing, and bytes with no plain form give a
 * question mark.
 */
#include "term/glyphs.h"

#include <gtest/gtest.h>

namespace term {
namespace {

TEST(TerminalGlyphs, Utf8ShowsEveryByteAsItsUnicodeGlyph) {
  EXPECT_EQ(GlyphFor(0xDA, true).text, "┌");
  EXPECT_EQ(GlyphFor(0xD5, true).text, "╒");
  EXPECT_EQ(GlyphFor(0xCD, true).text, "═");
  EXPECT_EQ(GlyphFor(0xB3, true).text, "│");
  EXPECT_EQ(GlyphFor(0x01, true).text, "☺");
  EXPECT_EQ(GlyphFor(0x7F, true).text, "⌂");
  EXPECT_EQ(GlyphFor(0x81, true).text, "ü");
  EXPECT_EQ(GlyphFor(0x00, true).text, " ");
  EXPECT_EQ(GlyphFor('A', true).text, "A");
  // An int counter is needed: an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph glyph = GlyphFor(static_cast<std::uint8_t>(byte), true);
    EXPECT_FALSE(glyph.line_drawing);
    EXPECT_FALSE(glyph.text.empty()) << byte;
    // Only the question mark's own byte may give "?" here; from another byte it would mean the
    // non-UTF-8 fallback had been used.
    if (byte != '?') {
      EXPECT_NE(glyph.text, "?") << byte;
    }
  }
}

TEST(TerminalGlyphs, OutsideUtf8BoxesUseLineDrawingAndTheRestAQuestionMark) {
  struct Row {
    std::uint8_t ch;
    const char* text;
    bool line_drawing;
  };
  // Single, double and mixed boxes share one letter: 0xDA, 0xC9 and 0xD5 all expect "l".
  const Row rows[] = {
      {0xDA, "l", true},  {0xC9, "l", true},  {0xD5, "l", true},  {0xBF, "k", true},
      {0xBB, "k", true},  {0xB8, "k", true},  {0xC0, "m", true},  {0xD4, "m", true},
      {0xD9, "j", true},  {0xBE, "j", true},  {0xC4, "q", true},  {0xCD, "q", true},
      {0xB3, "x", true},  {0xBA, "x", true},  {0xC3, "t", true},  {0xB4, "u", true},
      {0xC2, "w", true},  {0xC1, "v", true},  {0xC5, "n", true},  {0xCE, "n", true},
      {'A', "A", false},  {' ', " ", false},  {0x00, " ", false}, {0xFF, " ", false},
      {0x81, "?", false}, {0x01, "?", false}, {0xDB, "?", false}, {0x7F, "?", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ch);
    const Glyph glyph = GlyphFor(row.ch, false);
    EXPECT_EQ(glyph.text, row.text);
    EXPECT_EQ(glyph.line_drawing, row.line_drawing);
  }
}

}  // namespace
}  // namespace term
