#pragma once
#include <cstdint>

#include "term/keys.h"

namespace textui {

// Commands of the entry screens. Only CmdQuit, CmdError and CmdAccept reach the callers of
// ProcessScreen; the others are the editing and movement commands of the key table.
inline constexpr std::uint16_t CmdNone = 0;      // a key without an entry: ignored
inline constexpr std::uint16_t CmdChar = 1;      // a character to type
inline constexpr std::uint16_t CmdCtrlChar = 2;  // the next key is taken as a plain character
inline constexpr std::uint16_t CmdEnter = 3;     // next field
inline constexpr std::uint16_t CmdQuit = 4;
inline constexpr std::uint16_t CmdError = 5;  // produced by no key
inline constexpr std::uint16_t CmdRestore = 7;
inline constexpr std::uint16_t CmdHome = 8;
inline constexpr std::uint16_t CmdEnd = 9;
inline constexpr std::uint16_t CmdLeft = 10;
inline constexpr std::uint16_t CmdRight = 11;
inline constexpr std::uint16_t CmdUp = 12;
inline constexpr std::uint16_t CmdDown = 13;
inline constexpr std::uint16_t CmdWordLeft = 16;
inline constexpr std::uint16_t CmdWordRight = 17;
inline constexpr std::uint16_t CmdPgUp = 18;
inline constexpr std::uint16_t CmdPgDn = 19;
inline constexpr std::uint16_t CmdBack = 24;
inline constexpr std::uint16_t CmdDel = 25;
inline constexpr std::uint16_t CmdDelEol = 26;
inline constexpr std::uint16_t CmdDelBol = 27;
inline constexpr std::uint16_t CmdDelLine = 28;
inline constexpr std::uint16_t CmdDelWord = 29;
inline constexpr std::uint16_t CmdIns = 30;
inline constexpr std::uint16_t CmdHelp = 31;
inline constexpr std::uint16_t CmdTab = 32;
inline constexpr std::uint16_t CmdBackTab = 33;
inline constexpr std::uint16_t CmdPlus = 38;
inline constexpr std::uint16_t CmdMinus = 39;
inline constexpr std::uint16_t CmdFirstFld = 44;
inline constexpr std::uint16_t CmdLastFld = 45;
inline constexpr std::uint16_t CmdAccept = 47;

// A command and the character of the key that gave it (0 for keys without one).
struct KeyCommand {
  std::uint16_t command = CmdNone;
  std::uint8_t ch = 0;
  friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
};

// The key table that every entry screen reads its keys through. One instance follows one
// stream of keys: it holds the first key of a ^K or ^Q sequence until the second arrives.
// The table has no mouse entries, since no mouse input is taken.
class EntryKeyTable {
 public:
  // The command of a key. The first key of a two-key sequence gives CmdNone; so does a
  // second key that completes no sequence (both keys are then ignored).
  KeyCommand Translate(term::Key key);
  bool Pending() const { return prefix_ != Prefix::None; }

 private:
  enum class Prefix : std::uint8_t { None, CtrlK, CtrlQ };
  Prefix prefix_ = Prefix::None;
};

}  // namespace textui
