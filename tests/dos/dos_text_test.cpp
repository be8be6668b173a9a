#include "dos/dos_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DosUpper, FollowsTheCodePageTableOnCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"prog.exe", "PROG.EXE"},
      {"m\xC3\xBCller", "M\xC3\x9CLLER"},                 // ü -> Ü
      {"caf\xC3\xA9", "CAF\xC3\x89"},                     // é -> É
      {"\xC3\xA2\xC3\xA4\xC3\xB1", "A\xC3\x84\xC3\x91"},  // â ä ñ -> A Ä Ñ
      {"\xC2\xAA\xC2\xBA", "AO"},                         // ª º -> A O
      {"\xC3\x9F\xC5\x93", "\xC3\x9F\xC5\x93"},           // ß and œ have no entry: kept
      {"a\xFF"
       "b",
       "A\xFF"
       "B"},             // an invalid byte is kept as it is
      {"\xC3", "\xC3"},  // a cut sequence too
  };
  for (const Case& c : cases) EXPECT_EQ(dos::DosUpper(c.in), c.out) << c.in;
}

TEST(SplitChars, CountsInvalidBytesAsOneCharacterEach) {
  EXPECT_EQ(dos::SplitChars("a\xC3\xBC\xE2\x94\x80").size(), 3u);
  EXPECT_EQ(dos::SplitChars("\xC0\xAF").size(), 2u);      // overlong form is not valid
  EXPECT_EQ(dos::SplitChars("\xED\xA0\x80").size(), 3u);  // nor is a surrogate
}

TEST(Cp437, MapsBoxCharactersBothWays) {
  EXPECT_EQ(dos::Cp437ToUnicode(0xDA), U'\u250C');
  EXPECT_EQ(dos::Cp437ToUnicode(0xD5), U'\u2552');
  EXPECT_EQ(dos::Cp437ToUnicode(0xCD), U'\u2550');
  EXPECT_EQ(dos::Cp437ToUnicode(0xB3), U'\u2502');
  EXPECT_EQ(dos::Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(dos::Utf8ToCp437("\xC3\x9C"
                             "X\xE2\x82\xAC"),
            "\x9AX?");  // Ü X €
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(dos::Utf8ToCp437(dos::Cp437ToUtf8(byte)), byte) << b;
  }
}

}  // namespace

namespace {

TEST(Printable, ControlsThatWouldActOnTheTerminalBecomeQuestionMarks) {
  EXPECT_EQ(dos::Printable("x\x1b[2Mz"), "x?[2Mz");
  EXPECT_EQ(dos::Printable("a\tb\x7f"), "a?b?");
  EXPECT_EQ(dos::Printable("c1\x9b"
                           "2J"),
            "c1?2J");  // a lone C1 byte
  EXPECT_EQ(dos::Printable("u\xC2\x9B"
                           "2J"),
            "u?2J");                                                    // C1 as UTF-8
  EXPECT_EQ(dos::Printable("M\xC3\x9CLLER\xFF"), "M\xC3\x9CLLER\xFF");  // kept
  EXPECT_EQ(dos::Printable("\xC2\xA0nbsp"), "\xC2\xA0nbsp");
}

// The characters that reorder or break the line a terminal draws (bidirectional overrides,
// embeddings, isolates and marks; the line and paragraph separators) act on it as surely as
// a control does: "PROG.EXE updated successfully" after a name holding U+202E reads backwards.
TEST(Printable, CharactersThatReorderTheLineBecomeQuestionMarks) {
  const char* const reordering[] = {"\xD8\x9C",                      // U+061C
                                    "\xE2\x80\x8E", "\xE2\x80\x8F",  // U+200E-200F
                                    "\xE2\x80\xA8", "\xE2\x80\xA9",  // U+2028-2029
                                    "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
                                    "\xE2\x80\xAD", "\xE2\x80\xAE",  // U+202A-202E
                                    "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8",
                                    "\xE2\x81\xA9"};  // U+2066-2069
  for (const char* ch : reordering) {
    EXPECT_EQ(dos::Printable(std::string("a") + ch + "b"), "a?b") << ch;
  }
  // Their neighbours stay: a dash, a bullet, the word joiner, a letter with its accent.
  for (const char* kept : {"\xE2\x80\x93", "\xE2\x80\xA2", "\xE2\x81\xA0", "e\xCC\x81"}) {
    EXPECT_EQ(dos::Printable(kept), kept) << kept;
  }
}

// Cut by characters, never inside a UTF-8 sequence, and marked where it was cut.
TEST(PrintableExcerpt, KeepsTheFirstCharactersPrintable) {
  const struct {
    std::string_view text;
    std::size_t max;
    std::string_view shown;
  } cases[] = {
      {"short", 5, "short"},
      {"longer", 5, "longe..."},
      {"\x1b[2Jabc", 4, "?[2J..."},
      {"\xC3\x9C\xC3\x9C\xC3\x9C", 2, "\xC3\x9C\xC3\x9C..."},
      {"\xFF"
       "ab",
       1, "\xFF..."},
      {"", 0, ""},
      {"x", 0, "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::PrintableExcerpt(c.text, c.max), c.shown) << c.text;
  }
}

}  // namespace
