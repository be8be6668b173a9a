#pragma once
#include <cstddef>
#include <cstdint>

#include "term/keys.h"

namespace textui {

// The commands of the entry screens' key table. Only CmdQuit, CmdError and CmdAccept reach
// the callers of ProcessScreen; the others are the editing and movement commands of the
// table.
enum class Command : std::uint8_t {
  CmdNone,      // a key without an entry: ignored
  CmdChar,      // a character to type
  CmdCtrlChar,  // the next key is taken as a plain character
  CmdEnter,     // next field
  CmdQuit,
  CmdError,  // produced by no key: the screen cannot run
  CmdRestore,
  CmdHome,
  CmdEnd,
  CmdLeft,
  CmdRight,
  CmdUp,
  CmdDown,
  CmdWordLeft,
  CmdWordRight,
  CmdPgUp,
  CmdPgDn,
  CmdBack,
  CmdDel,
  CmdDelEol,
  CmdDelBol,
  CmdDelLine,
  CmdDelWord,
  CmdIns,
  CmdHelp,
  CmdTab,
  CmdBackTab,
  CmdPlus,
  CmdMinus,
  CmdFirstFld,
  CmdLastFld,
  CmdAccept,
  // Given by mouse presses, not by the key table:
  CmdPickField,  // a click on a field: it becomes current, its digit under the cursor
  CmdPickValue,  // a click on a value beside the screen: the current field's text becomes it
};

// A command and the character of the key that gave it (0 for keys without one). A pick
// carries the value picked in ch, or the field clicked and the position in it.
struct KeyCommand {
  Command command = Command::CmdNone;
  std::uint8_t ch = 0;
  std::size_t field = 0;
  friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
};

// The key table that every entry screen reads its keys through. One instance follows one
// stream of keys: it holds the first key of a ^K or ^Q sequence until the second arrives.
// The table has no mouse entries: presses become commands of their own (CmdPickField,
// CmdPickValue) in the entry screen.
class EntryKeyTable {
 public:
  // The command of a key. The first key of a two-key sequence gives CmdNone; so does a
  // second key that completes no sequence (both keys are then ignored).
  KeyCommand Translate(term::Key key);
  // True while the first key of a two-key sequence waits for the second.
  bool InSequence() const { return prefix_ != Prefix::None; }
  // Forgets a first key (the input ended, or text was pasted: no second key follows).
  void Forget() { prefix_ = Prefix::None; }

 private:
  enum class Prefix : std::uint8_t { None, CtrlK, CtrlQ };
  Prefix prefix_ = Prefix::None;
};

}  // namespace textui
