#include "term/key_decoder.h"

#include <optional>

#include "term/escape_keys.h"

namespace term {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Longer than any key a terminal sends; an escape sequence beyond it is dropped to its end
// rather than held, so a flood of parameter bytes cannot grow the buffer.
constexpr std::size_t kMaxSequence = 64;

constexpr Key kOther = Key::Named(KeyName::Other);
constexpr Key kEscKey = Key::Character(kEsc);

bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

}  // namespace

// One decoding step: `length` bytes make (at most) one key. Length 0: wait for more bytes.
struct KeyDecoder::Step {
  std::size_t length = 0;
  std::optional<Key> key;
  bool skip_rest = false;  // an overlong sequence: drop what is left of it as it comes

  static Step More() { return {}; }
  static Step Of(std::size_t n, std::optional<Key> k) { return {n, k, false}; }
};

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<Key>& out) {
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  Run(false, out);
}

void KeyDecoder::Timeout(std::vector<Key>& out) {
  Run(true, out);
  skipping_ = false;
}

void KeyDecoder::Reset() {
  held_.clear();
  skipping_ = false;
}

bool KeyDecoder::AddSequence(std::string_view bytes, Key key) {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != kEsc) return false;
  for (Added& a : added_) {
    if (a.bytes == bytes) {
      a.key = key;
      return true;
    }
  }
  added_.push_back({std::string(bytes), key});
  return true;
}

void KeyDecoder::Run(bool final, std::vector<Key>& out) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    if (skipping_) {
      std::uint8_t b = held_[pos];
      if (b >= 0x20 && b <= 0x3F) {
        ++pos;
        continue;
      }
      skipping_ = false;
      if (IsFinal(b)) ++pos;
      continue;
    }
    Step s = Decode(pos, final);
    if (s.length == 0) break;
    if (s.key) out.push_back(*s.key);
    pos += s.length;
    skipping_ = s.skip_rest;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(pos));
}

KeyDecoder::Step KeyDecoder::Decode(std::size_t pos, bool final) const {
  if (held_[pos] != kEsc) return DecodePlain(pos, final);
  Step built_in = DecodeEscape(pos, final);
  std::string_view rest(reinterpret_cast<const char*>(held_.data() + pos), held_.size() - pos);
  std::size_t best = 0;
  Key best_key;
  bool longer_possible = false;
  for (const Added& a : added_) {
    if (rest.starts_with(a.bytes)) {
      if (a.bytes.size() > best) {
        best = a.bytes.size();
        best_key = a.key;
      }
    } else if (std::string_view(a.bytes).starts_with(rest)) {
      longer_possible = true;
    }
  }
  if (!final && (built_in.length == 0 || longer_possible)) return Step::More();
  if (best > 0 && best >= built_in.length) return Step::Of(best, best_key);
  return built_in;
}

KeyDecoder::Step KeyDecoder::DecodePlain(std::size_t pos, bool final) const {
  const std::uint8_t b = held_[pos];
  if (b < 0x80) return Step::Of(1, FromByte(b));
  // A UTF-8 character: held until whole, then one Other key (no entry takes it).
  std::size_t need = b >= 0xC2 && b <= 0xDF   ? 1
                     : b >= 0xE0 && b <= 0xEF ? 2
                     : b >= 0xF0 && b <= 0xF4 ? 3
                                              : 0;
  for (std::size_t k = 1; k <= need; ++k) {
    if (pos + k == held_.size()) return final ? Step::Of(k, kOther) : Step::More();
    if ((held_[pos + k] & 0xC0) != 0x80) return Step::Of(k, kOther);  // cut short
  }
  return Step::Of(need + 1, kOther);
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::size_t pos, bool final) const {
  const std::size_t n = held_.size();
  if (pos + 1 == n) return final ? Step::Of(1, kEscKey) : Step::More();
  const std::uint8_t b = held_[pos + 1];
  if (b == '[') return DecodeCsi(pos, final);
  if (b == 'O') return DecodeSs3(pos, final);
  if (b == kEsc) return Step::Of(1, kEscKey);  // Esc pressed twice
  // Alt with a key: one Other for both.
  Step next = DecodePlain(pos + 1, final);
  if (next.length == 0) return Step::More();
  return Step::Of(next.length + 1, kOther);
}

KeyDecoder::Step KeyDecoder::DecodeCsi(std::size_t pos, bool final) const {
  const std::size_t n = held_.size();
  const std::size_t first = pos + 2;
  auto cut = [&] { return final ? Step::Of(n - pos, kOther) : Step::More(); };
  if (first == n) return cut();
  if (held_[first] == '[') {  // the Linux console's F1-F5: CSI [ A ... CSI [ E
    if (first + 1 == n) return cut();
    const std::uint8_t f = held_[first + 1];
    if (!IsFinal(f)) return Step::Of(first + 1 - pos, kOther);
    return Step::Of(first + 2 - pos, f == 'A' ? Key::Named(KeyName::F1) : kOther);
  }
  const bool reply = held_[first] >= '<' && held_[first] <= '?';  // private marker
  bool intermediates = false;
  std::size_t j = first;
  for (; j < n; ++j) {
    if (j - pos >= kMaxSequence) return {j - pos, kOther, true};
    const std::uint8_t b = held_[j];
    if (b == '$' && !reply && !intermediates) break;  // rxvt's Shift forms end in '$'
    if (b >= 0x30 && b <= 0x3F) continue;
    if (b >= 0x20 && b <= 0x2F) {
      intermediates = true;
      continue;
    }
    break;
  }
  if (j == n) return cut();
  const std::uint8_t f = held_[j];
  // A control byte (or anything else) cutting the sequence is read afresh: a Ctrl+C in
  // the middle of garbage still breaks.
  if (!IsFinal(f) && f != '$') return Step::Of(j - pos, kOther);
  if (f == 'M' && j == first) {  // an X10 mouse report: three raw bytes follow
    if (j + 4 > n) return cut();
    return Step::Of(j + 4 - pos, std::nullopt);
  }
  // Replies to queries and mouse reports are no keys: dropped, so that they cannot end a
  // ^K pair or be taken as ^P's plain character.
  if (reply) return Step::Of(j + 1 - pos, std::nullopt);
  if (intermediates) return Step::Of(j + 1 - pos, kOther);
  return Step::Of(j + 1 - pos,
                  FromCsi(SequenceParams::Parse(held_.data() + first, held_.data() + j), f));
}

KeyDecoder::Step KeyDecoder::DecodeSs3(std::size_t pos, bool final) const {
  const std::size_t n = held_.size();
  const std::size_t first = pos + 2;
  std::size_t j = first;
  // Old xterms put a modifier between O and the final byte (ESC O 5 D).
  for (; j < n && ((held_[j] >= '0' && held_[j] <= '9') || held_[j] == ';'); ++j) {
    if (j - pos >= kMaxSequence) return {j - pos, kOther, true};
  }
  if (j == n) return final ? Step::Of(n - pos, kOther) : Step::More();
  const std::uint8_t f = held_[j];
  if (f < 0x20 || f >= 0x7F) return Step::Of(j - pos, kOther);
  std::size_t mods_from = first;  // the last parameter holds the modifier
  for (std::size_t k = first; k < j; ++k)
    if (held_[k] == ';') mods_from = k + 1;
  const SequenceParams p = SequenceParams::Parse(held_.data() + mods_from, held_.data() + j);
  return Step::Of(j + 1 - pos, FromSs3(p.Mods(0), f));
}

}  // namespace term
