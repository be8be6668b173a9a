#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace textui {

// Where a cursor movement ended: inside the field, or at an edge it tried to pass.
enum class Edge : std::uint8_t { Inside, PastStart, PastEnd };

// The characters of a hexadecimal edit area (digits and blanks) and the cursor in it, with
// the editing operations of the entry screens. Positions count from 0; the cursor stays on
// a position of the text.
class FieldText {
 public:
  FieldText() = default;
  explicit FieldText(std::string text) : text_(std::move(text)) {}

  // width digits of value, upper case, with leading zeros; blanks when it does not fit.
  static std::string FromValue(unsigned value, int width);

  const std::string& Text() const { return text_; }
  // Replaces the characters (same width) and leaves the cursor alone.
  void SetText(const std::string& text) { text_.assign(text); }
  int Width() const { return static_cast<int>(text_.size()); }
  int Cursor() const { return cursor_; }
  void SetCursor(int position);

  // The text without leading and trailing blanks read as a hexadecimal number; nothing for
  // a blank text or one with a blank between digits.
  std::optional<unsigned> Value() const;
  // The text as shown while edited: pad in the blanks in front of the first non-blank.
  std::string Shown(char pad) const;

  // Types c if it is a hexadecimal digit (stored upper case) or a blank; anything else is
  // refused and changes nothing. PastEnd when the cursor would move behind the last
  // position (it stays there).
  Edge Type(std::uint8_t c, bool insert);

  Edge Right();
  Edge Left();
  // To the next word's start, or the last position when none follows; PastEnd from the
  // last non-blank character or behind it.
  Edge WordRight();
  // To the start of the word at or before the cursor; PastStart from the first position.
  Edge WordLeft();
  void Home() { cursor_ = 0; }
  // Behind the last non-blank character, at most the last position.
  void End();

  void Delete();         // the character under the cursor
  void Backspace();      // the character left of the cursor; nothing at the first position
  void DeleteWord();     // from the cursor to the end of the word and the blanks behind it
  void ClearToEnd();     // blanks from the cursor on
  void DeleteToStart();  // what stands left of the cursor; the cursor goes to the start
  void Clear();          // all blanks, cursor to the start

 private:
  void DeleteRange(int from, int count);
  int LastNonBlank() const;

  std::string text_;
  int cursor_ = 0;
};

}  // namespace textui
