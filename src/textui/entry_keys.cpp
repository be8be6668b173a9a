/*
 * Turns key presses into commands through fixed tables, with one remembered prefix for the two-key
 * ^K and ^Q sequences. Translate first settles a waiting prefix, then sends named keys to
 * NamedCommand and character keys to CharCommand, unless the character begins a sequence. That
 * prefix is the only state, so keys must be passed in the order they were pressed.
 */
#include "textui/entry_keys.h"

namespace textui {

namespace {

using enum Command;
using term::Key;
using term::KeyName;

// Meant for 'A' to 'Z': 'D' gives 68 - 65 + 1 = 4, the control code of Ctrl+D. As a constexpr it
// can stand in case labels.
constexpr std::uint8_t Ctrl(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

// The letter a second key stands for: with or without Ctrl, in either case. Ctrl+C comes as
// the break key, so it stands for C. 0 for a key that is no letter.
char SecondKeyLetter(const Key& key) {
  // Inside a sequence the break key therefore does not quit: ^Q followed by it gives CmdLastFld.
  if (key.name == KeyName::Break) return 'C';
  if (key.name != KeyName::Char) return 0;
  const std::uint8_t c = key.ch;
  // Control codes turn back into letters: 0x04 gives 'A' + 4 - 1 = 'D', so ^K ^D, ^K d and ^K D
  // all accept.
  if (c >= 0x01 && c <= 0x1A) return static_cast<char>('A' + c - 1);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  return 0;
}

Command AfterCtrlK(char letter) {
  return letter == 'D' || letter == 'Q' ? CmdAccept : CmdNone;
}

Command AfterCtrlQ(char letter) {
  switch (letter) {
    case 'C':
      return CmdLastFld;
    case 'R':
      return CmdFirstFld;
    case 'S':
      return CmdHome;
    case 'D':
      return CmdEnd;
    case 'Y':
      return CmdDelEol;
    case 'L':
      return CmdRestore;
    default:
      return CmdNone;
  }
}

Command CharCommand(std::uint8_t c) {
  // Ctrl('H'), Ctrl('I'), Ctrl('J') and Ctrl('M') equal codes already listed here, so adding one
  // as a case would not compile.
  switch (c) {
    case 0x0A:
      return CmdAccept;  // Ctrl+Enter, ^J
    case 0x1B:
      return CmdQuit;  // Esc
    case 0x0D:
      return CmdEnter;  // Enter, ^M
    case 0x09:
      return CmdTab;  // Tab, ^I
    case 0x08:        // Backspace, ^H
    case 0x7F:
      return CmdBack;  // Ctrl+Backspace
    case Ctrl('D'):
      return CmdRight;
    case Ctrl('S'):
      return CmdLeft;
    case Ctrl('F'):
      return CmdWordRight;
    case Ctrl('A'):
      return CmdWordLeft;
    case Ctrl('X'):
      return CmdDown;
    case Ctrl('E'):
      return CmdUp;
    case Ctrl('G'):
      return CmdDel;
    case Ctrl('Y'):
      return CmdDelLine;
    case Ctrl('T'):
      return CmdDelWord;
    case Ctrl('V'):
      return CmdIns;
    case Ctrl('R'):
      return CmdRestore;
    case Ctrl('P'):
      return CmdCtrlChar;
    // A space and '+' share a command; the character that Translate passes along still tells them
    // apart.
    case ' ':
      return CmdPlus;
    case '+':
      return CmdPlus;
    case '-':
      return CmdMinus;
    // Control codes without an entry, such as ^B, end here too, so CmdChar does not promise a
    // printable character.
    default:
      return CmdChar;
  }
}

Command NamedCommand(KeyName name) {
  switch (name) {
    case KeyName::Break:
      return CmdQuit;
    case KeyName::Up:
      return CmdUp;
    case KeyName::Down:
      return CmdDown;
    case KeyName::Left:
      return CmdLeft;
    case KeyName::Right:
      return CmdRight;
    case KeyName::CtrlLeft:
      return CmdWordLeft;
    case KeyName::CtrlRight:
      return CmdWordRight;
    case KeyName::Home:
      return CmdHome;
    case KeyName::End:
      return CmdEnd;
    case KeyName::CtrlHome:
      return CmdDelBol;
    case KeyName::CtrlEnd:
      return CmdDelEol;
    case KeyName::PgUp:
      return CmdPgUp;
    case KeyName::PgDn:
      return CmdPgDn;
    case KeyName::CtrlPgUp:
      return CmdFirstFld;
    case KeyName::CtrlPgDn:
      return CmdLastFld;
    case KeyName::Ins:
      return CmdIns;
    case KeyName::Del:
      return CmdDel;
    case KeyName::F1:
      return CmdHelp;
    case KeyName::ShiftTab:
      return CmdBackTab;
    case KeyName::Char:
    case KeyName::Other:
      break;
  }
  return CmdNone;
}

}  // namespace

KeyCommand EntryKeyTable::Translate(Key key) {
  if (prefix_ != Prefix::None) {
    const char letter = SecondKeyLetter(key);
    const Prefix prefix = prefix_;
    // Cleared whatever the second key is, so a wrong key ends the sequence: after ^K X, a D is an
    // ordinary character again. Esc as second key has no letter and is swallowed as CmdNone.
    prefix_ = Prefix::None;
    return {prefix == Prefix::CtrlK ? AfterCtrlK(letter) : AfterCtrlQ(letter), 0};
  }
  if (key.name != KeyName::Char) return {NamedCommand(key.name), 0};
  if (key.ch == Ctrl('K') || key.ch == Ctrl('Q')) {
    prefix_ = key.ch == Ctrl('K') ? Prefix::CtrlK : Prefix::CtrlQ;
    return {CmdNone, 0};
  }
  return {CharCommand(key.ch), key.ch};
}

}  // namespace textui
