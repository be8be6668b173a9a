#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "term/keys.h"

namespace term {

// A press of a mouse button where the terminal reports it (SGR form, CSI < b;x;y M), decoded:
// the 1-based cell, the button (0 left, 1 middle, 2 right, 64 and 65 the wheel up and down)
// and the modifiers held (kMouseShift, kMouseAlt, kMouseCtrl).
struct MousePress {
  static constexpr unsigned kMouseShift = 4, kMouseAlt = 8, kMouseCtrl = 16;
  int column = 0;
  int row = 0;
  int button = 0;
  unsigned modifiers = 0;
  friend bool operator==(const MousePress&, const MousePress&) = default;
};

// An answer of the terminal to a query the run sent it.
struct TerminalReply {
  enum class Kind : std::uint8_t {
    PrimaryAttributes,  // DA1 (CSI ? ... c): every terminal answers it, and answers in order
    KittyFlags,         // CSI ? flags u: the kitty keyboard protocol is there
    ModifyOtherKeys,    // CSI > 4 ; level m: xterm's modifyOtherKeys is there (XTQMODKEYS)
  };
  Kind kind = Kind::PrimaryAttributes;
  unsigned value = 0;
  // Where its first byte stands in all the bytes the decoder was fed: an answer begun before
  // a query went out cannot answer it, however the rest of its bytes came.
  std::size_t begins_at = 0;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Everything a screen hears from its terminal, in the order it happened.
struct Event {
  enum class Kind : std::uint8_t {
    Key,       // a key
    Paste,     // text pasted into the terminal (bracketed paste): typed, never commands
    Resize,    // the display's size may have changed
    Resume,    // the run was continued after a stop: the display shows nothing of ours
    Break,     // Ctrl+C pressed outside the screen (the run's break flag stays set)
    End,       // the input is gone (end of file, hang-up, an ending signal)
    Mouse,     // a mouse button pressed
    Keyboard,  // the terminal told whether Ctrl+Enter comes apart from Enter
    Reply,     // the terminal answered a query: for the event source, never for a screen
  };
  Kind kind = Kind::End;
  Key key{};                      // Kind::Key
  bool typed_ahead = false;       // Key, Paste: from bytes waiting before the screen could be seen
  std::string text;               // Kind::Paste
  MousePress mouse{};             // Kind::Mouse
  bool ctrl_enter_apart = false;  // Kind::Keyboard
  bool answered = true;           // Kind::Keyboard: false when the terminal answered nothing
  TerminalReply reply{};          // Kind::Reply

  static Event Of(Kind kind) {
    Event e;
    e.kind = kind;
    return e;
  }
  static Event OfKey(Key key, bool typed_ahead = false) {
    Event e = Of(Kind::Key);
    e.key = key;
    e.typed_ahead = typed_ahead;
    return e;
  }
  static Event OfPaste(std::string text) {
    Event e = Of(Kind::Paste);
    e.text = std::move(text);
    return e;
  }
  static Event OfMouse(MousePress press) {
    Event e = Of(Kind::Mouse);
    e.mouse = press;
    return e;
  }
  static Event OfKeyboard(bool ctrl_enter_apart, bool answered = true) {
    Event e = Of(Kind::Keyboard);
    e.ctrl_enter_apart = ctrl_enter_apart;
    e.answered = answered;
    return e;
  }
  static Event OfReply(TerminalReply reply) {
    Event e = Of(Kind::Reply);
    e.reply = reply;
    return e;
  }
  friend bool operator==(const Event&, const Event&) = default;
};

// Where a screen's events come from: the terminal, or a script in tests.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Blocks until something happens. Never fails: an input that is gone gives Kind::End, for
  // ever.
  virtual Event NextEvent() = 0;
};

}  // namespace term
