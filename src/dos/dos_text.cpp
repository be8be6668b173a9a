#include "dos/dos_text.h"

#include <array>
#include <optional>

namespace dos {
namespace {

// Glyphs of 0x00-0x1F (the PC's symbols) and of 0x80-0xFF; 0x20-0x7E are ASCII, 0x7F the house.
constexpr std::array<char16_t, 32> kCp437Low = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char16_t, 128> kCp437High = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Lower-case letters of code page 437 and the upper-case code the DOS rule gives each.
struct UpperPair {
  std::uint8_t from, to;
};
// Letters whose accented capital the code page lacks fall to the plain one: 0x82 becomes 0x90, but
// 0x83 becomes 0x41, "A". No target is also a source, so a second pass changes nothing.
constexpr std::array<UpperPair, 27> kUpper = {{
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
    {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
    {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
}};

// Length of the valid UTF-8 sequence at the start of text, or 0 if it is not one.
std::size_t ValidSequenceLength(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t min = 0;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The shift leaves the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  char32_t cp = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 80 has the right shape but gives 0, under the
  // minimum of 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Expects one non-empty piece from SplitChars. A stray byte has valid length 0 against size 1 and
// so gives nullopt.
std::optional<char32_t> Decode(std::string_view ch) {
  if (ValidSequenceLength(ch) != ch.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) return b0;
  char32_t cp = b0 & (0x7F >> ch.size());
  for (std::size_t i = 1; i < ch.size(); ++i) cp = (cp << 6) | (ch[i] & 0x3F);
  return cp;
}

// U+2502 takes the three-byte branch and comes out as E2 94 82.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  // Must come before the search: byte 0x00 also shows as a space, so the loop would turn U+0020
  // into 0x00. Control characters match no glyph and end as nullopt.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  for (int b = 0; b < 256; ++b) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

char32_t UpperChar(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 'a' + 'A';
  // Compared as Unicode, so characters outside the code page pass through unchanged.
  for (const UpperPair& pair : kUpper) {
    if (Cp437ToUnicode(pair.from) == cp) return Cp437ToUnicode(pair.to);
  }
  return cp;
}

// C0 and C1 controls and DEL; and what reorders or breaks the line a terminal draws: the
// bidirectional marks, embeddings, overrides and isolates, the line and paragraph separators.
bool ActsOnTheLine(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kCp437Low[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return kCp437High[byte - 0x80];
}

std::vector<std::string_view> SplitChars(std::string_view text) {
  std::vector<std::string_view> chars;
  while (!text.empty()) {
    // At least one byte is taken, so the loop ends on invalid input too. The pieces are views into
    // the caller's text, which must outlive them, and joined together they give it back exactly.
    const std::size_t length = std::max<std::size_t>(ValidSequenceLength(text), 1);
    chars.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return chars;
}

std::string DosUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::string_view ch : SplitChars(text)) {
    const std::optional<char32_t> cp = Decode(ch);
    if (cp) {
      AppendUtf8(out, UpperChar(*cp));
    } else {
      // Undecodable bytes are kept as they are, so the character count stays the same.
      out += ch;
    }
  }
  return out;
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (std::string_view ch : SplitChars(text)) {
    const std::optional<char32_t> cp = Decode(ch);
    // A byte that is no part of valid UTF-8 counts as an 8-bit terminal takes it (0x9B: CSI).
    const bool acts = ActsOnTheLine(cp.value_or(static_cast<unsigned char>(ch[0])));
    shown += acts ? std::string_view("?") : ch;
  }
  return shown;
}

std::string PrintableExcerpt(std::string_view text, std::size_t max_chars) {
  const std::vector<std::string_view> chars = SplitChars(text);
  if (chars.size() <= max_chars) return Printable(text);
  std::string kept;
  for (std::size_t i = 0; i < max_chars; ++i) kept += chars[i];
  return Printable(kept) + "...";
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  for (std::string_view ch : SplitChars(text)) {
    const std::optional<char32_t> cp = Decode(ch);
    const std::optional<std::uint8_t> byte = cp ? UnicodeToCp437(*cp) : std::nullopt;
    // Each character gives exactly one byte: U+00E9 becomes 0x82, while U+20AC, which has no glyph
    // here, becomes "?".
    out += static_cast<char>(byte.value_or('?'));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // Every byte has a glyph, so this cannot fail, but 0x00 becomes a space and does not convert
  // back to 0x00.
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace dos
