#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term/event.h"
#include "term/keys.h"

namespace term {

// An answer of the terminal to a query the run sent it.
struct TerminalReply {
  enum class Kind : std::uint8_t {
    PrimaryAttributes,  // DA1 (CSI ? ... c): every terminal answers it, and answers in order
    KittyFlags,         // CSI ? flags u: the kitty keyboard protocol is there
    ModifyOtherKeys,    // CSI > 4 ; level m: xterm's modifyOtherKeys is there (XTQMODKEYS)
  };
  Kind kind;
  unsigned value = 0;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Turns the bytes a terminal sends into events: keys, pastes and mouse presses. Pure: no I/O
// and no clock. Bytes may arrive in pieces of any size; a sequence cut between two pieces is
// held until the rest comes, or until the caller reports that its wait ran out (Timeout).
//
// Understood: the xterm forms (CSI and SS3, with or without modifiers), rxvt's and the
// Linux console's, xterm's modifyOtherKeys (CSI 27;mod;code ~), the kitty keyboard
// protocol's CSI code;mod u (release and repeat reports dropped), and any sequence added
// with AddSequence. Once ESC [ or ESC O has come, the bytes up to the final byte are never
// keys: an unknown sequence is one Other key, and a cut one is dropped at the Timeout. The
// strings a terminal replies with (OSC, DCS, APC, PM, SOS) are read to BEL or ST and
// dropped; bracketed paste (CSI 200~ ... CSI 201~) gives its text as Paste events; SGR mouse
// presses give Mouse events; replies to the run's queries are kept for TakeReplies; other
// replies and mouse reports give nothing at all.
class KeyDecoder {
 public:
  // What is held, for the caller's choice of wait: a lone ESC is Esc unless more comes soon;
  // anything else is a sequence, a string or a paste that has begun and waits for its end.
  enum class Holding : std::uint8_t { Nothing, LoneEsc, Sequence };

  // Decodes what `bytes` completes; events are appended to `out`.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<Event>& out);

  // The wait for more bytes ran out: a lone ESC becomes Esc, a paste ends with what came, and
  // a sequence or string cut short is dropped whole.
  void Timeout(std::vector<Event>& out);

  Holding Held() const;
  bool Pending() const { return Held() != Holding::Nothing; }

  // The replies decoded since the last call, in order.
  std::vector<TerminalReply> TakeReplies() { return std::exchange(replies_, {}); }

  // Adds a sequence the terminal description names (a terminfo key string). It must start
  // with ESC and be at least two bytes; returns false and adds nothing otherwise. Where it
  // and the built-in forms read the same bytes differently, the longer reading wins, and
  // an added sequence wins a tie. Adding the same bytes again replaces the key.
  bool AddSequence(std::string_view bytes, Key key);

  // Drops held bytes (for instance after the terminal was given back and taken again).
  void Reset();

 private:
  struct Step;
  enum class Mode : std::uint8_t { Keys, String, Paste };
  Step Decode(std::size_t pos, bool final) const;
  Step DecodeEscape(std::size_t pos, bool final) const;
  Step DecodeCsi(std::size_t pos, bool final) const;
  Step DecodeCsiEnd(std::size_t pos, std::size_t first, std::size_t end, bool reply) const;
  Step DecodeSs3(std::size_t pos, bool final) const;
  Step DecodePlain(std::size_t pos, bool final) const;
  void Run(bool final, std::vector<Event>& out);
  std::size_t SkipString(std::size_t pos, bool final);
  std::size_t TakePaste(std::size_t pos, bool final, std::vector<Event>& out);

  struct Added {
    std::string bytes;
    Key key;
  };
  std::vector<std::uint8_t> held_;
  std::vector<Added> added_;
  std::vector<TerminalReply> replies_;
  Mode mode_ = Mode::Keys;
  bool skipping_ = false;   // inside an overlong sequence: dropping its remaining bytes
  std::size_t pasted_ = 0;  // bytes of this paste given so far
};

}  // namespace term
