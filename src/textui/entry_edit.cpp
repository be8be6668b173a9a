#include <utility>

#include "textui/entry_screen.h"

// The entry screen's edit loop: keys become commands, commands edit the current field's
// text or leave it for another field, and the accept and quit commands end the screen.
namespace textui {
namespace {

using enum Command;

}  // namespace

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
    if (command.command == CmdHelp) {
      ShowHelp();
      continue;
    }
    const int before = Current().text_.Cursor();
    const Action action = Apply(command);
    if (action.kind == Action::Kind::Edit) {
      // What the key did to the text shows at once (Field(current).Text() holds it too);
      // the byte changes only when the field is left.
      DrawField(current_, true);
      continue;
    }
    if (action.kind == Action::Kind::Quit) {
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
    if (action.kind == Action::Kind::Accept) {
      if (CheckAllFields()) return Finish(CmdAccept);
      continue;
    }
    if (action.kind == Action::Kind::Jump) {
      current_ = action.field;
      EnterField(Entry::AtStart);
      Current().text_.SetCursor(action.position);
      continue;
    }
    const std::size_t target = FieldAfterMove(fields_, current_, action.move, column, wrap_);
    const bool same = target == current_;
    current_ = target;
    EnterField(same ? Entry::KeepPosition : action.enter_at_end ? Entry::AtEnd : Entry::AtStart);
  }
}

KeyCommand EntryScreen::ReadCommand(EntryKeyTable& keys) {
  PlaceCursor();
  for (;;) {
    if (paste_at_ < paste_.size()) return PastedCommand();
    const term::Event event =
        given_back_ ? *std::exchange(given_back_, std::nullopt) : GetScreen().NextEvent();
    switch (event.kind) {
      case term::Event::Kind::Key:
        return KeyedCommand(keys, event.key, event.typed_ahead);
      case term::Event::Kind::Break:
        // Ctrl+C pressed before the screen: a break key, as it would have been on the PC.
        return KeyedCommand(keys, term::Key::Named(term::KeyName::Break), false);
      case term::Event::Kind::End:
        // A keyboard that is gone ends the screen even in the middle of a sequence.
        keys.Forget();
        return {CmdQuit, 0};
      case term::Event::Kind::Paste:
        keys.Forget();  // pasted text completes no sequence
        paste_ = event.text;
        paste_at_ = 0;
        break;
      case term::Event::Kind::Mouse:
        // A press is never typed; one that picks something completes no sequence.
        if (const std::optional<KeyCommand> picked = PressedCommand(event.mouse)) {
          keys.Forget();
          return *picked;
        }
        break;
      default:
        break;  // what no window took: nothing for the fields
    }
  }
}

void EntryScreen::ShowHelp() {
  if (!help_proc_) return;  // no help procedure: F1 does nothing
  given_back_ = help_proc_(Current().help_number_);
}

// A pasted character is typed, whatever it is: text never accepts, quits or moves, and only
// what a field takes (hex digits, blanks) changes anything.
KeyCommand EntryScreen::PastedCommand() {
  const auto ch = static_cast<std::uint8_t>(paste_[paste_at_++]);
  if (paste_at_ == paste_.size()) {
    paste_.clear();
    paste_at_ = 0;
  }
  if (ch < 0x20 || ch >= 0x7F) return {};
  return {CmdChar, ch};
}

// Only a plain left click picks: the wheel and the other buttons do nothing, and a click
// with Shift held is the terminal's own selection where a terminal passes it on at all.
std::optional<KeyCommand> EntryScreen::PressedCommand(const term::MousePress& press) const {
  if (press.button != 0 || press.modifiers != 0) return std::nullopt;
  if (const std::optional<FieldHit> hit = FieldAt(press.column, press.row)) {
    return KeyCommand{CmdPickField, static_cast<std::uint8_t>(hit->position), hit->field};
  }
  if (!pick_hook_) return std::nullopt;
  const std::optional<std::uint8_t> value = pick_hook_(press.column, press.row);
  if (!value) return std::nullopt;
  return KeyCommand{CmdPickValue, *value};
}

KeyCommand EntryScreen::KeyedCommand(EntryKeyTable& keys, term::Key key, bool typed_ahead) {
  // Nothing typed before the screen could be seen accepts, not even as half of ^K D.
  const bool first_typed_ahead = keys.InSequence() && sequence_typed_ahead_;
  sequence_typed_ahead_ = typed_ahead;
  KeyCommand command = keys.Translate(key);
  if (command.command == CmdAccept && (typed_ahead || first_typed_ahead)) {
    GetScreen().SoundBell();
    return {};
  }
  if (command.command != CmdCtrlChar) return command;
  // ^P serves to show control characters inside a field; where they would look no
  // different from the field itself it is not offered.
  if (ResolvePair(term::PairRole::ControlChar) == ResolvePair(term::PairRole::CurrentField))
    return {};
  const term::Event next = GetScreen().NextEvent();
  const bool plain = next.kind == term::Event::Kind::Key && next.key.name == term::KeyName::Char;
  return {CmdChar, plain ? next.key.ch : std::uint8_t{0}};
}

EntryScreen::Action EntryScreen::Apply(const KeyCommand& command) {
  ByteField& field = Current();
  FieldText& text = field.text_;
  switch (command.command) {
    case CmdChar:
    case CmdPlus:
    case CmdMinus:
      return text.Type(command.ch, insert_) == Edge::PastEnd ? Action::To(FieldMove::Next)
                                                             : Action{};
    case CmdRight:
      return text.Right() == Edge::PastEnd ? Action::To(FieldMove::Next) : Action{};
    case CmdLeft:
      return text.Left() == Edge::PastStart ? Action::To(FieldMove::Previous, true) : Action{};
    case CmdWordRight:
      return text.WordRight() == Edge::PastEnd ? Action::To(FieldMove::Next) : Action{};
    case CmdWordLeft:
      return text.WordLeft() == Edge::PastStart ? Action::To(FieldMove::Previous) : Action{};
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
      return Action::To(FieldMove::Next);
    case CmdBackTab:
      return Action::To(FieldMove::Previous);
    case CmdUp:
      return Action::To(FieldMove::Up);
    case CmdDown:
      return Action::To(FieldMove::Down);
    case CmdPgUp:
      return Action::To(FieldMove::Top);
    case CmdPgDn:
      return Action::To(FieldMove::Bottom);
    case CmdFirstFld:
      return Action::To(FieldMove::First);
    case CmdLastFld:
      return Action::To(FieldMove::Last);
    case CmdPickValue:
      // As if its digits were typed from the first position; the field stays current, so
      // that ^R and Esc take the value back as they do typed digits.
      text.SetText(FieldText::FromValue(command.ch, text.Width()));
      text.Home();
      break;
    case CmdPickField:
      if (command.field != current_) return Action::ToField(command.field, command.ch);
      text.SetCursor(command.ch);
      break;
    case CmdAccept:
      return {Action::Kind::Accept};
    case CmdQuit:
      return {Action::Kind::Quit};
    default:
      break;  // CmdNone, and CmdHelp (ShowHelp took it)
  }
  return {};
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
    ReportError(kErrInvalidNumber, "Invalid number");
    return false;
  }
  if (!field.InRange(*value)) {
    ReportError(kErrOutOfRange, "Value not in valid range");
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
    ReportError(kErrOutOfRange, "Value not in valid range");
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

}  // namespace textui
