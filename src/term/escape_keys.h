#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "term/keys.h"

namespace term {

// What the bytes of one whole key stand for, in the forms terminals send: a plain byte, a
// CSI sequence (xterm's and rxvt's forms, xterm's modifyOtherKeys CSI 27;mod;code ~, the
// kitty keyboard protocol's CSI code;mod u) or an SS3 one. The KeyDecoder finds where a
// key's bytes end; these read them.

// CSI and SS3 parameters: fields split by ';', sub-values by ':'. Missing values are 0.
struct SequenceParams {
  static constexpr int kFields = 4;
  static constexpr int kSubs = 3;
  std::array<std::array<std::uint32_t, kSubs>, kFields> v{};
  bool valid = true;

  static SequenceParams Parse(const std::uint8_t* p, const std::uint8_t* end);
  // The modifier bits of a field (its value less one).
  unsigned Mods(int field) const {
    const std::uint32_t m = v[field][0];
    return m == 0 ? 0 : static_cast<unsigned>(m - 1);
  }
};

// A byte that is a key on its own (no ESC before it).
Key FromByte(std::uint8_t b);
// The key of a complete CSI sequence; nothing for a key-release or repeat report.
std::optional<Key> FromCsi(const SequenceParams& p, std::uint8_t final);
// The key of a complete SS3 sequence with the modifiers it carried.
Key FromSs3(unsigned mods, std::uint8_t final);

// The terminfo key capabilities worth adding to a KeyDecoder, with the key each means.
struct TerminfoKey {
  const char* capability;
  Key key;
};
std::span<const TerminfoKey> TerminfoKeys();

}  // namespace term
