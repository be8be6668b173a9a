/*
 * Edits a fixed-width run of hexadecimal digits and blanks along with its cursor. Insertion drops
 * the last character and deletion fills up with blanks, so editing never changes the width. Typed
 * characters pass TakenChar, but text from the constructor or SetText does not, and Value relies
 * on it holding only digits and blanks. Movements that cannot go on return an edge and leave the
 * cursor where it is.
 */
#include "textui/field_text.h"

#include <algorithm>

#include "term/hex_digits.h"

namespace textui {

namespace {

// A space or a hex digit, the digit in upper case; nothing else is taken.
std::optional<std::uint8_t> TakenChar(std::uint8_t c) {
  if (c == ' ') return c;
  const int value = term::HexDigitValue(static_cast<char>(c));
  if (value < 0) return std::nullopt;
  return static_cast<std::uint8_t>(term::kHexDigits[value]);
}

}  // namespace

std::string FieldText::FromValue(unsigned value, int width) {
  // A negative width counts as 0 and gives an empty string.
  std::string text(static_cast<std::size_t>(std::max(width, 0)), ' ');
  unsigned rest = value;
  // Digits are filled in from the right: 31 in width 2 writes 'F', then '1', leaving rest 0. In
  // width 1 a rest of 1 remains, which marks the value as too wide.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    *it = term::kHexDigits[rest % 16];
    rest /= 16;
  }
  if (rest != 0) std::fill(text.begin(), text.end(), ' ');  // too wide to show
  return text;
}

void FieldText::SetCursor(int position) {
  // The inner max keeps the upper bound at 0 for an empty text; std::clamp must not get an upper
  // bound below the lower one.
  cursor_ = std::clamp(position, 0, std::max(Width() - 1, 0));
}

std::optional<unsigned> FieldText::Value() const {
  const auto first = text_.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const auto last = text_.find_last_not_of(' ');
  unsigned value = 0;
  for (auto i = first; i <= last; ++i) {
    // " 1F " skips its outer blanks and gives 1 * 16 + 15 = 31, while "1 2" gives nothing.
    if (text_[i] == ' ') return std::nullopt;
    value = value * 16 + static_cast<unsigned>(term::HexDigitValue(text_[i]));
  }
  return value;
}

std::string FieldText::Shown(char pad) const {
  std::string shown = text_;
  for (char& c : shown) {
    // Stops at the first digit, so trailing blanks stay: " 5 " with pad '0' is shown as "05 ".
    if (c != ' ') break;
    c = pad;
  }
  return shown;
}

Edge FieldText::Type(std::uint8_t c, bool insert) {
  const auto taken = TakenChar(c);
  // A refused character reports Inside, just like one typed before the last position.
  if (!taken || text_.empty()) return Edge::Inside;
  const auto at = static_cast<std::size_t>(cursor_);
  // Typing A at the start of "12" gives "A1" when inserting and "A2" when overtyping.
  if (insert) {
    // What stands from the cursor on moves one position right; the last character drops.
    std::copy_backward(text_.begin() + cursor_, text_.end() - 1, text_.end());
  }
  text_[at] = static_cast<char>(*taken);
  // The character is already stored when this returns PastEnd, so that result means a filled last
  // position, not a refusal.
  return Right();
}

Edge FieldText::Right() {
  if (cursor_ + 1 >= Width()) return Edge::PastEnd;
  ++cursor_;
  return Edge::Inside;
}

Edge FieldText::Left() {
  if (cursor_ == 0) return Edge::PastStart;
  --cursor_;
  return Edge::Inside;
}

Edge FieldText::WordRight() {
  // LastNonBlank is -1 for a blank text, so the move ends here from any position.
  if (cursor_ >= LastNonBlank()) return Edge::PastEnd;
  int p = cursor_;
  while (p < Width() && text_[static_cast<std::size_t>(p)] != ' ') ++p;
  while (p < Width() && text_[static_cast<std::size_t>(p)] == ' ') ++p;
  // In "A B" the move from 0 lands on 2. In "AB" the loops run to 2, behind the text, and the
  // cursor is held at 1.
  cursor_ = std::min(p, Width() - 1);
  return Edge::Inside;
}

Edge FieldText::WordLeft() {
  if (cursor_ == 0) return Edge::PastStart;
  // Starting one position left makes repeated moves progress even from a word's start: in "A B",
  // from 2, the blank is skipped and 0 is reached.
  int p = cursor_ - 1;
  while (p > 0 && text_[static_cast<std::size_t>(p)] == ' ') --p;
  while (p > 0 && text_[static_cast<std::size_t>(p - 1)] != ' ') --p;
  cursor_ = p;
  return Edge::Inside;
}

void FieldText::End() {
  // A full field would give Width(), which SetCursor brings back to the last position; a blank one
  // gives 0.
  SetCursor(LastNonBlank() + 1);
}

void FieldText::Delete() {
  DeleteRange(cursor_, 1);
}

void FieldText::Backspace() {
  if (cursor_ == 0) return;
  --cursor_;
  DeleteRange(cursor_, 1);
}

// With the cursor on a blank, only the blanks up to the next word go. In "A B" at 0, the result is
// "B" and two blanks.
void FieldText::DeleteWord() {
  int end = cursor_;
  while (end < Width() && text_[static_cast<std::size_t>(end)] != ' ') ++end;
  while (end < Width() && text_[static_cast<std::size_t>(end)] == ' ') ++end;
  DeleteRange(cursor_, end - cursor_);
}

void FieldText::ClearToEnd() {
  std::fill(text_.begin() + cursor_, text_.end(), ' ');
}

void FieldText::DeleteToStart() {
  // The cursor is the number of characters to remove, so it is reset only afterwards.
  DeleteRange(0, cursor_);
  cursor_ = 0;
}

void FieldText::Clear() {
  std::fill(text_.begin(), text_.end(), ' ');
  cursor_ = 0;
}

void FieldText::DeleteRange(int from, int count) {
  if (count <= 0 || from >= Width()) return;
  const auto first = text_.begin() + from;
  const auto last = text_.begin() + std::min(from + count, Width());
  // Copying forward is right for this overlap, because the target lies left of the source. The
  // positions freed at the end are then blanked.
  const auto moved_end = std::copy(last, text_.end(), first);
  std::fill(moved_end, text_.end(), ' ');
}

int FieldText::LastNonBlank() const {
  const auto last = text_.find_last_not_of(' ');
  // The -1 lets End add 1 and arrive at position 0 in a blank text.
  return last == std::string::npos ? -1 : static_cast<int>(last);
}

}  // namespace textui
