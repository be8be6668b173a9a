#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Names arrive in UTF-8; the DOS rules count characters. Valid UTF-8 sequences are one
// character each; a byte that is not part of valid UTF-8 is a character of its own.
std::vector<std::string_view> SplitChars(std::string_view text);

// The DOS upper-case rule on characters: a-z and the Unicode equivalents of the code page
// 437 letters it lists (ü -> Ü, é -> É, â -> A, ...). Everything else is kept as it is.
std::string DosUpper(std::string_view text);

// Text from outside (a file name, TERM) as it may be shown on a terminal: every character
// that would act on it (C0 and C1 controls, DEL; as a lone byte too, which an 8-bit terminal
// takes as C1) or reorder the line it is on (the bidirectional controls, the line and
// paragraph separators) stands as "?". Everything else, invalid UTF-8 included, is kept.
std::string Printable(std::string_view text);
// At most max_chars characters of text, Printable, and "..." where text went on: for a line
// quoted from a file, which may hold anything and be of any length.
std::string PrintableExcerpt(std::string_view text, std::size_t max_chars);

// Unicode glyph of a code page 437 byte (the box characters included; 0x00-0x1F are the
// PC's symbols) and its inverse. Characters CP437 lacks become '?'.
char32_t Cp437ToUnicode(std::uint8_t byte);
std::string Utf8ToCp437(std::string_view text);
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace dos
