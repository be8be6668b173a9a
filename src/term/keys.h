#pragma once
#include <cstdint>

namespace term {

// A key as the entry screen reads it. Keys that give a character come as Char with the
// character as the PC keyboard gives it: Enter 0x0D, Tab 0x09, Ctrl+Enter (and Ctrl+J)
// 0x0A, Backspace 0x08, Ctrl+Backspace 0x7F, Esc 0x1B, Ctrl+letters 0x01-0x1A, printable
// ASCII as itself. Keys that give no character have a name of their own.
enum class KeyName : std::uint8_t {
  Char,
  Break,  // Ctrl+C, this host's Ctrl+Break
  Up,
  Down,
  Left,
  Right,
  CtrlLeft,
  CtrlRight,
  Home,
  End,
  CtrlHome,
  CtrlEnd,
  PgUp,
  PgDn,
  CtrlPgUp,
  CtrlPgDn,
  Ins,
  Del,
  F1,
  ShiftTab,
  Other,  // a key the table does not bind (F5, Alt+x, a non-ASCII character, ...)
};

struct Key {
  KeyName name = KeyName::Other;
  std::uint8_t ch = 0;  // meaningful for Char only

  static constexpr Key Character(std::uint8_t c) { return Key{KeyName::Char, c}; }
  static constexpr Key Named(KeyName n) { return Key{n, 0}; }
  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace term
