#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "term/event.h"
#include "term/keys.h"

namespace term {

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
// dropped; bracketed paste (CSI 200~ ... CSI 201~) gives its text as Paste events until its
// end marker, however long that takes; SGR mouse presses give Mouse events; replies to the
// run's queries give Reply events, in their place among the keys; other replies and mouse
// reports give nothing at all. A reply says where it began among all the bytes fed.
class KeyDecoder {
 public:
  // What is held, for the caller's choice of wait: a lone ESC is Esc unless more comes soon;
  // a sequence or a string has begun and waits for its end, within a bound; a paste waits for
  // its end marker with no bound at all.
  enum class Holding : std::uint8_t { Nothing, LoneEsc, Sequence, Paste };

  // Decodes what `bytes` completes; events are appended to `out`.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<Event>& out);

  // The wait for more bytes ran out: a lone ESC becomes Esc, and a sequence or string cut
  // short is dropped whole. A paste goes on: no pause ends it, only its end marker.
  void Timeout(std::vector<Event>& out);

  Holding Held() const;
  // Whether a wait should be bounded: a lone ESC or a sequence is held (not a paste).
  bool Pending() const {
    const Holding held = Held();
    return held == Holding::LoneEsc || held == Holding::Sequence;
  }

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
  std::size_t TakePaste(std::size_t pos, std::vector<Event>& out);

  struct Added {
    std::string bytes;
    Key key;
  };
  std::vector<std::uint8_t> held_;
  std::vector<Added> added_;
  Mode mode_ = Mode::Keys;
  bool skipping_ = false;   // inside an overlong sequence: dropping its remaining bytes
  std::size_t pasted_ = 0;  // bytes of this paste given so far
  std::size_t fed_ = 0;     // bytes fed in all: held_ holds the last of them
};

}  // namespace term
