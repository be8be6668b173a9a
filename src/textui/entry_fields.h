#pragma once
#include <cstdint>
#include <string>

#include "textui/field_text.h"

namespace textui {

// A fixed text (CP437) at an interior row and column; it never becomes current.
class TextField {
 private:
  friend class EntryScreen;
  std::string text_;
  int row_ = 0;
  int column_ = 0;
  std::uint8_t color_attr_ = 0;
  std::uint8_t mono_attr_ = 0;
};

// A field that edits one byte held elsewhere, as hexadecimal digits ("K" per position).
class ByteField {
 public:
  // Interior row and column of the edit area.
  int Row() const { return row_; }
  int Column() const { return column_; }
  std::uint8_t* Byte() const { return byte_; }
  // What F1 hands the screen's help procedure for this field.
  std::uint16_t HelpNumber() const { return help_number_; }
  // The text as it stands, also while the field is edited: typed digits show here at once,
  // while the byte changes only when the field is left.
  const FieldText& Text() const { return text_; }
  // Whether the text at the end of the last visit differed from the text it began with.
  bool Changed() const { return changed_; }

  // Whether value lies in the range and can be shown in the field.
  bool InRange(unsigned value) const {
    const unsigned shown_max = (1u << (4 * text_.Width())) - 1;
    return value >= low_ && value <= high_ && value <= shown_max;
  }

 private:
  friend class EntryScreen;
  std::string prompt_;
  int prompt_row_ = 0;
  int prompt_column_ = 0;
  int row_ = 0;
  int column_ = 0;
  std::uint16_t help_number_ = 0;
  std::uint8_t low_ = 0;
  std::uint8_t high_ = 0;
  std::uint8_t* byte_ = nullptr;
  char pad_ = ' ';
  FieldText text_;
  std::string visit_start_;  // the text when the cursor entered the field
  bool changed_ = false;
};

}  // namespace textui
