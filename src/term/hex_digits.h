#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace term {

// The digits a byte is shown in, everywhere: upper case, as the screens show them.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// A byte as two hex digits with a leading zero: 0x0A is "0A".
inline std::string TwoHexDigits(std::uint8_t byte) {
  return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

// The value of a hex digit in either case; -1 for a character that is none.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte that exactly two hex digits, in either case, stand for; none for other text.
constexpr std::optional<std::uint8_t> ByteOfTwoHexDigits(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  const int high = HexDigitValue(text[0]), low = HexDigitValue(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high << 4 | low);
}

}  // namespace term
