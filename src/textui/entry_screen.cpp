#include "textui/entry_screen.h"

#include <algorithm>
#include <utility>

#include "dos/init_result.h"
#include "textui/release_storage.h"

namespace textui {
namespace {

using enum Command;

// Longer labels and prompts are cut to this length, not refused.
constexpr std::size_t kMaxText = 255;
// Two hexadecimal digits reach FF, or 255, the highest value a std::uint8_t holds.
constexpr std::size_t kMaxPicture = 2;

}  // namespace

// ---- Building ----

dos::InitResult EntryScreen::OpenEntryScreen(Screen& screen, int x1, int y1, int x2, int y2,
                                             term::Palette palette, std::uint32_t options) {
  // This also resets the wrap mode, pad character, error procedure and text hook, so they must be
  // set after opening, not before.
  DisposeWindow();
  return OpenWindow(screen, x1, y1, x2, y2, palette, options);
}

bool EntryScreen::AddTextField(std::string_view text, int row, int column, std::uint8_t color_attr,
                               std::uint8_t mono_attr) {
  if (!IsOpen() || status_ != 0) return false;
  text = text.substr(0, kMaxText);
  TextField label;
  Screen& screen = GetScreen();
  // The label is built aside and the vector grows last, so a failure to allocate the text leaves
  // no empty label in labels_.
  if (!screen.Allocate(label.text_, text.size()) || !screen.Allocate(labels_, labels_.size() + 1)) {
    RecordNoMemory();
    return false;
  }
  std::copy(text.begin(), text.end(), label.text_.begin());
  label.row_ = row;
  label.column_ = column;
  label.color_attr_ = color_attr;
  label.mono_attr_ = mono_attr;
  labels_.back() = std::move(label);
  return true;
}

bool EntryScreen::AddByteField(std::string_view prompt, int prompt_row, int prompt_column,
                               std::string_view picture, int field_row, int field_column,
                               std::uint16_t help_number, std::uint8_t low, std::uint8_t high,
                               std::uint8_t& byte) {
  if (!IsOpen() || status_ != 0) return false;
  if (picture.empty() || picture.size() > kMaxPicture ||
      picture.find_first_not_of('K') != std::string_view::npos)
    return false;
  prompt = prompt.substr(0, kMaxText);
  ByteField field;
  std::string text;
  Screen& screen = GetScreen();
  if (!screen.Allocate(field.prompt_, prompt.size()) || !screen.Allocate(text, picture.size()) ||
      !screen.Allocate(field.visit_start_, picture.size()) ||
      !screen.Allocate(fields_, fields_.size() + 1)) {
    RecordNoMemory();
    return false;
  }
  std::copy(prompt.begin(), prompt.end(), field.prompt_.begin());
  field.prompt_row_ = prompt_row;
  field.prompt_column_ = prompt_column;
  field.row_ = field_row;
  field.column_ = field_column;
  field.help_number_ = help_number;
  field.low_ = low;
  field.high_ = high;
  field.byte_ = &byte;
  field.pad_ = pad_;
  field.text_ = FieldText(std::move(text));
  field.text_.SetText(FieldText::FromValue(byte, field.text_.Width()));
  fields_.back() = std::move(field);
  return true;
}

dos::InitResult EntryScreen::AddShadow(int position, int style) {
  return KeepFrameStatus(TextWindow::AddShadow(position, style));
}

dos::InitResult EntryScreen::AddHeader(std::string_view text, int position, std::uint8_t color_attr,
                                       std::uint8_t mono_attr) {
  return KeepFrameStatus(TextWindow::AddHeader(text, position, color_attr, mono_attr));
}

dos::InitResult EntryScreen::KeepFrameStatus(dos::InitResult result) {
  // Later results do not replace a recorded failure, yet each one is still returned to its caller.
  if (frame_status_ == 0) frame_status_ = result.Status();
  return result;
}

void EntryScreen::DisposeWindow() {
  TextWindow::DisposeWindow();
  Reset();
}

std::uint16_t EntryScreen::ScreenStatus() const {
  // An error of the screen itself hides a frame error, even one that came earlier.
  return status_ != 0 ? status_ : frame_status_;
}

void EntryScreen::Reset() {
  ReleaseStorage(labels_);
  ReleaseStorage(fields_);
  current_ = 0;
  last_command_ = CmdNone;
  error_proc_ = nullptr;
  text_hook_ = nullptr;
  help_proc_ = nullptr;
  given_back_.reset();
  wrap_ = WrapMode::WrapAround;
  pad_ = ' ';
  insert_ = true;
  status_ = 0;
  frame_status_ = 0;
  paste_.clear();
  paste_at_ = 0;
  sequence_typed_ahead_ = false;
}

void EntryScreen::ReportError(std::uint16_t code, std::string_view message) {
  // The procedure receives a reference to this function's own parameter, so changing the code does
  // not reach status_. With no procedure set, nothing is reported.
  if (error_proc_) error_proc_(kEntryScreenUnit, code, message);
}

void EntryScreen::RecordNoMemory() {
  // Kept whatever the error procedure does with its copy of the code: the screen is
  // missing a field and must not run.
  status_ = dos::kStatusNoMemory;
  ReportError(dos::kStatusNoMemory, "Insufficient memory");
}

// ---- Drawing ----

void EntryScreen::DrawLabels() {
  for (const TextField& label : labels_)
    WriteInWindow(label.text_, label.row_, label.column_,
                  ResolvePair(label.color_attr_, label.mono_attr_));
}

void EntryScreen::DrawField(std::size_t index, bool current) {
  const ByteField& field = fields_[index];
  if (!field.prompt_.empty())
    WriteInWindow(field.prompt_, field.prompt_row_, field.prompt_column_,
                  ResolvePair(current ? term::PairRole::CurrentPrompt : term::PairRole::Prompt));
  // Padding exists only in the string drawn; the hook below receives the field's real text, blanks
  // included.
  WriteInWindow(field.text_.Shown(field.pad_), field.row_, field.column_,
                ResolvePair(current ? term::PairRole::CurrentField : term::PairRole::Field));
  if (text_hook_) text_hook_(index, field.text_);
}

std::optional<EntryScreen::FieldHit> EntryScreen::FieldAt(int x, int y) const {
  const Rect in = Interior();
  if (!IsShown() || !in.Contains(x, y)) return std::nullopt;
  // Screen cells become positions counted from 1: with in.x1 at 10, x = 14 is column 5. On a field
  // at column 4 that is position 1, its second digit.
  const int row = y - in.y1 + 1, column = x - in.x1 + 1;
  // Whether the cell lies on the `width` cells from span_column of span_row.
  const auto on_span = [&](int span_row, int span_column, int width) {
    return row == span_row && column >= span_column && column < span_column + width;
  };
  // Where fields overlap, the one added first wins, and within a field its digits come before its
  // prompt. An empty prompt has width 0 and matches no cell.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const ByteField& field = fields_[i];
    if (on_span(field.row_, field.column_, field.text_.Width()))
      return FieldHit{i, column - field.column_};
    if (on_span(field.prompt_row_, field.prompt_column_, static_cast<int>(field.prompt_.size())))
      return FieldHit{i, 0};
  }
  return std::nullopt;
}

void EntryScreen::PlaceCursor() {
  // Needs at least one field, as Current indexes fields_ without a check.
  const ByteField& field = Current();
  const Rect in = Interior();
  // The reverse of the conversion in FieldAt: in.x1 at 10, column 4 and cursor position 1 give 10
  // + 4 - 1 + 1 = 14.
  const int x = in.x1 + field.column_ - 1 + field.text_.Cursor();
  const int y = in.y1 + field.row_ - 1;
  term::CursorShape shape = insert_ ? term::CursorShape::Insert : term::CursorShape::Overtype;
  // A field may reach beyond the interior; the cursor is then hidden instead of blinking on the
  // frame or outside the window.
  if (!in.Contains(x, y)) shape = term::CursorShape::Hidden;
  GetScreen().SetCursor({x, y, shape});
}

}  // namespace textui
