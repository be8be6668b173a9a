#include "textui/entry_screen.h"

#include <algorithm>
#include <utility>

#include "term/init_result.h"

namespace textui {

namespace {

using enum Command;

constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxPicture = 2;

template <typename T>
void Free(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

bool ByteField::InRange(unsigned value) const {
  const unsigned shown_max = (1u << (4 * text_.Width())) - 1;
  return value >= low_ && value <= high_ && value <= shown_max;
}

// ---- Building ----

term::InitResult EntryScreen::OpenEntryScreen(Screen& screen, int x1, int y1, int x2, int y2,
                                              term::Palette palette, std::uint32_t options) {
  DisposeWindow();
  return OpenWindow(screen, x1, y1, x2, y2, palette, options);
}

bool EntryScreen::AddTextField(std::string_view text, int row, int column, std::uint8_t colour_attr,
                               std::uint8_t mono_attr) {
  if (!IsOpen() || status_ != 0) return false;
  text = text.substr(0, kMaxText);
  TextField label;
  Screen& screen = GetScreen();
  if (!screen.Allocate(label.text_, text.size()) || !screen.Allocate(labels_, labels_.size() + 1)) {
    RecordNoMemory();
    return false;
  }
  std::copy(text.begin(), text.end(), label.text_.begin());
  label.row_ = row;
  label.column_ = column;
  label.colour_attr_ = colour_attr;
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
  if (!screen.Allocate(field.prompt_, prompt.size()) ||
      !screen.Allocate(field.picture_, picture.size()) || !screen.Allocate(text, picture.size()) ||
      !screen.Allocate(field.visit_start_, picture.size()) ||
      !screen.Allocate(fields_, fields_.size() + 1)) {
    RecordNoMemory();
    return false;
  }
  std::copy(prompt.begin(), prompt.end(), field.prompt_.begin());
  std::copy(picture.begin(), picture.end(), field.picture_.begin());
  field.prompt_row_ = prompt_row;
  field.prompt_column_ = prompt_column;
  field.row_ = field_row;
  field.column_ = field_column;
  field.help_ = help_number;
  field.low_ = low;
  field.high_ = high;
  field.byte_ = &byte;
  field.pad_ = pad_;
  field.text_ = FieldText(std::move(text));
  field.text_.SetText(FieldText::FromValue(byte, field.text_.Width()));
  fields_.back() = std::move(field);
  return true;
}

term::InitResult EntryScreen::AddShadow(int position, int style) {
  return KeepFrameStatus(TextWindow::AddShadow(position, style));
}

term::InitResult EntryScreen::AddHeader(std::string_view text, int position,
                                        std::uint8_t colour_attr, std::uint8_t mono_attr) {
  return KeepFrameStatus(TextWindow::AddHeader(text, position, colour_attr, mono_attr));
}

term::InitResult EntryScreen::KeepFrameStatus(term::InitResult result) {
  if (frame_status_ == 0) frame_status_ = result.Status();
  return result;
}

void EntryScreen::DisposeWindow() {
  TextWindow::DisposeWindow();
  Reset();
}

std::uint16_t EntryScreen::ScreenStatus() const {
  return status_ != 0 ? status_ : frame_status_;
}

void EntryScreen::Reset() {
  Free(labels_);
  Free(fields_);
  current_ = 0;
  last_command_ = CmdNone;
  error_proc_ = nullptr;
  wrap_ = WrapAround;
  pad_ = ' ';
  insert_ = true;
  status_ = 0;
  frame_status_ = 0;
}

void EntryScreen::ReportError(std::uint16_t code, std::string_view message) {
  if (error_proc_) error_proc_(EntryScreenUnit, code, message);
}

void EntryScreen::RecordNoMemory() {
  // Kept whatever the error procedure does with its copy of the code: the screen is
  // missing a field and must not run.
  status_ = ErrNoMemory;
  ReportError(ErrNoMemory, "Insufficient memory");
}

// ---- The edit loop ----

Command EntryScreen::ProcessScreen() {
  last_command_ = CmdError;
  if (!IsOpen() || ScreenStatus() != 0 || fields_.empty()) return last_command_;
  if (!IsShown()) {
    DrawWindow();
    DrawLabels();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      ByteField& field = fields_[i];
      field.text_.SetText(FieldText::FromValue(*field.byte_, field.text_.Width()));
      DrawField(i, false);
    }
  }
  EnterField(Entry::AtStart);
  EntryKeyTable keys;
  for (;;) {
    const KeyCommand command = ReadCommand(keys);
    const int before = Current().text_.Cursor();
    const Move move = Apply(command);
    if (move == Move::None) {
      DrawField(current_, true);
      continue;
    }
    if (move == Move::Quit) {
      ByteField& field = Current();
      field.changed_ = false;
      field.text_.SetText(FieldText::FromValue(*field.byte_, field.text_.Width()));
      DrawField(current_, false);
      return Finish(CmdQuit);
    }
    const int column = Current().column_ + before;
    if (!LeaveField()) {
      Current().text_.SetCursor(before);
      DrawField(current_, true);
      continue;
    }
    if (move == Move::Accept) {
      if (CheckAllFields()) return Finish(CmdAccept);
      continue;
    }
    const std::size_t target = Target(move, column);
    const bool same = target == current_;
    current_ = target;
    EnterField(same                          ? Entry::KeepPosition
               : move == Move::PreviousAtEnd ? Entry::AtEnd
                                             : Entry::AtStart);
  }
}

KeyCommand EntryScreen::ReadCommand(EntryKeyTable& keys) {
  PlaceCursor();
  const KeyCommand command = keys.Translate(GetScreen().ReadKey());
  if (command.command != CmdCtrlChar) return command;
  // ^P serves to show control characters inside a field; where they would look no
  // different from the field itself it is not offered.
  if (ResolvePair(term::PairRole::ControlChar) == ResolvePair(term::PairRole::CurrentField))
    return {};
  const term::Key key = GetScreen().ReadKey();
  return {CmdChar, key.name == term::KeyName::Char ? key.ch : std::uint8_t{0}};
}

EntryScreen::Move EntryScreen::Apply(const KeyCommand& command) {
  ByteField& field = Current();
  FieldText& text = field.text_;
  switch (command.command) {
    case CmdChar:
    case CmdPlus:
    case CmdMinus:
      return text.Type(command.ch, insert_) == Edge::PastEnd ? Move::Next : Move::None;
    case CmdRight:
      return text.Right() == Edge::PastEnd ? Move::Next : Move::None;
    case CmdLeft:
      return text.Left() == Edge::PastStart ? Move::PreviousAtEnd : Move::None;
    case CmdWordRight:
      return text.WordRight() == Edge::PastEnd ? Move::Next : Move::None;
    case CmdWordLeft:
      return text.WordLeft() == Edge::PastStart ? Move::Previous : Move::None;
    case CmdHome:
      text.Home();
      break;
    case CmdEnd:
      text.End();
      break;
    case CmdDel:
      text.Delete();
      break;
    case CmdBack:
      text.Backspace();
      break;
    case CmdDelLine:
      text.Clear();
      break;
    case CmdDelWord:
      text.DeleteWord();
      break;
    case CmdDelEol:
      text.ClearToEnd();
      break;
    case CmdDelBol:
      text.DeleteToStart();
      break;
    case CmdIns:
      insert_ = !insert_;
      break;
    case CmdRestore:
      text.SetText(field.visit_start_);
      text.Home();
      break;
    case CmdEnter:
    case CmdTab:
      return Move::Next;
    case CmdBackTab:
      return Move::Previous;
    case CmdUp:
      return Move::Up;
    case CmdDown:
      return Move::Down;
    case CmdPgUp:
      return Move::Top;
    case CmdPgDn:
      return Move::Bottom;
    case CmdFirstFld:
      return Move::First;
    case CmdLastFld:
      return Move::Last;
    case CmdAccept:
      return Move::Accept;
    case CmdQuit:
      return Move::Quit;
    default:
      break;  // CmdNone, and CmdHelp: no help procedure is installed
  }
  return Move::None;
}

void EntryScreen::EnterField(Entry entry) {
  ByteField& field = Current();
  field.text_.SetText(FieldText::FromValue(*field.byte_, field.text_.Width()));
  field.visit_start_.assign(field.text_.Text());
  if (entry == Entry::AtStart) field.text_.SetCursor(0);
  if (entry == Entry::AtEnd) field.text_.SetCursor(field.text_.Width() - 1);
  DrawField(current_, true);
}

bool EntryScreen::LeaveField() {
  ByteField& field = Current();
  const auto value = field.text_.Value();
  if (!value) {
    ReportError(ErrInvalidNumber, "Invalid number");
    return false;
  }
  if (!field.InRange(*value)) {
    ReportError(ErrOutOfRange, "Value not in valid range");
    return false;
  }
  field.changed_ = field.text_.Text() != field.visit_start_;
  if (field.changed_) *field.byte_ = static_cast<std::uint8_t>(*value);
  field.text_.SetText(FieldText::FromValue(*field.byte_, field.text_.Width()));
  DrawField(current_, false);
  return true;
}

bool EntryScreen::CheckAllFields() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].InRange(*fields_[i].byte_)) continue;
    ReportError(ErrOutOfRange, "Value not in valid range");
    current_ = i;
    EnterField(Entry::AtStart);
    return false;
  }
  return true;
}

Command EntryScreen::Finish(Command command) {
  term::CursorState cursor = GetScreen().Cursor();
  cursor.shape = term::CursorShape::Hidden;
  GetScreen().SetCursor(cursor);
  last_command_ = command;
  return command;
}

// ---- Movement between fields ----

std::size_t EntryScreen::NextField(std::size_t from, int step) const {
  const std::size_t count = fields_.size();
  if (step > 0) {
    if (from + 1 < count) return from + 1;
    return wrap_ == WrapAround ? 0 : from;
  }
  if (from > 0) return from - 1;
  return wrap_ == WrapAround ? count - 1 : from;
}

std::size_t EntryScreen::Target(Move move, int column) const {
  const int row = fields_[current_].row_;
  int top = row;
  int bottom = row;
  int above = 0;  // nearest row above holding a field, 0 for none
  int below = 0;
  for (const ByteField& field : fields_) {
    top = std::min(top, field.row_);
    bottom = std::max(bottom, field.row_);
    if (field.row_ < row && (above == 0 || field.row_ > above)) above = field.row_;
    if (field.row_ > row && (below == 0 || field.row_ < below)) below = field.row_;
  }
  switch (move) {
    case Move::Next:
      return NextField(current_, 1);
    case Move::Previous:
    case Move::PreviousAtEnd:
      return NextField(current_, -1);
    case Move::First:
      return 0;
    case Move::Last:
      return fields_.size() - 1;
    case Move::Top:
      return InRow(top, column);
    case Move::Bottom:
      return InRow(bottom, column);
    case Move::Up:
      if (above != 0) return InRow(above, column);
      return wrap_ == WrapAround ? InRow(bottom, column) : current_;
    case Move::Down:
      if (below != 0) return InRow(below, column);
      return wrap_ == WrapAround ? InRow(top, column) : current_;
    case Move::None:
    case Move::Accept:
    case Move::Quit:
      break;
  }
  return current_;
}

std::size_t EntryScreen::InRow(int row, int column) const {
  // The field starting furthest right without starting right of the column, else the row's
  // leftmost field.
  std::size_t best = fields_.size();
  std::size_t leftmost = fields_.size();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const ByteField& field = fields_[i];
    if (field.row_ != row) continue;
    if (leftmost == fields_.size() || field.column_ < fields_[leftmost].column_) leftmost = i;
    if (field.column_ <= column &&
        (best == fields_.size() || field.column_ > fields_[best].column_))
      best = i;
  }
  return best != fields_.size() ? best : leftmost;
}

// ---- Drawing ----

void EntryScreen::DrawLabels() {
  for (const TextField& label : labels_)
    PutText(label.row_, label.column_, label.text_,
            ResolvePair(label.colour_attr_, label.mono_attr_));
}

void EntryScreen::DrawField(std::size_t index, bool current) {
  const ByteField& field = fields_[index];
  if (!field.prompt_.empty())
    PutText(field.prompt_row_, field.prompt_column_, field.prompt_,
            ResolvePair(current ? term::PairRole::CurrentPrompt : term::PairRole::Prompt));
  PutText(field.row_, field.column_, field.text_.Shown(field.pad_),
          ResolvePair(current ? term::PairRole::CurrentField : term::PairRole::Field));
}

void EntryScreen::PlaceCursor() {
  const ByteField& field = Current();
  const Rect in = Interior();
  const int x = in.x1 + field.column_ - 1 + field.text_.Cursor();
  const int y = in.y1 + field.row_ - 1;
  term::CursorShape shape = insert_ ? term::CursorShape::Insert : term::CursorShape::Overtype;
  if (x < in.x1 || x > in.x2 || y < in.y1 || y > in.y2) shape = term::CursorShape::Hidden;
  GetScreen().SetCursor({x, y, shape});
}

}  // namespace textui
