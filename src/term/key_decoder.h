#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "term/keys.h"

namespace term {

// Turns the bytes a terminal sends into keys. Pure: no I/O and no clock. Bytes may arrive
// in pieces of any size; an escape sequence cut between two pieces is held until the rest
// comes, or until the caller reports that the escape delay ran out (Timeout).
//
// Understood: the xterm forms (CSI and SS3, with or without modifiers), rxvt's and the
// Linux console's, xterm's modifyOtherKeys (CSI 27;mod;code ~), the kitty keyboard
// protocol's CSI code;mod u (release and repeat reports dropped), and any sequence added
// with AddSequence. Anything else starting with ESC is swallowed whole as one Other key,
// so its bytes never reach a field as typed characters; replies to queries (CSI ? ...,
// CSI > ...) and mouse reports give no key at all.
class KeyDecoder {
 public:
  // Decodes what `bytes` completes; keys are appended to `out`.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<Key>& out);

  // No byte came within the escape delay: whatever is held is complete as it stands. A
  // lone ESC becomes Esc, a cut sequence one Other key.
  void Timeout(std::vector<Key>& out);

  // True while bytes are held that wait for more (the caller should then apply the
  // escape delay and call Timeout).
  bool Pending() const { return !held_.empty() || skipping_; }

  // Adds a sequence the terminal description names (a terminfo key string). It must start
  // with ESC and be at least two bytes; returns false and adds nothing otherwise. Where it
  // and the built-in forms read the same bytes differently, the longer reading wins, and
  // an added sequence wins a tie. Adding the same bytes again replaces the key.
  bool AddSequence(std::string_view bytes, Key key);

  // Drops held bytes (for instance after the terminal was given back and taken again).
  void Reset();

 private:
  struct Step;
  Step Decode(std::size_t pos, bool final) const;
  Step DecodeEscape(std::size_t pos, bool final) const;
  Step DecodeCsi(std::size_t pos, bool final) const;
  Step DecodeSs3(std::size_t pos, bool final) const;
  Step DecodePlain(std::size_t pos, bool final) const;
  void Run(bool final, std::vector<Key>& out);

  struct Added {
    std::string bytes;
    Key key;
  };
  std::vector<std::uint8_t> held_;
  std::vector<Added> added_;
  bool skipping_ = false;  // inside an overlong sequence: dropping its remaining bytes
};

}  // namespace term
