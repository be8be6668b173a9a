#include "host/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

namespace host {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Longer than any key a terminal sends; an escape sequence beyond it is dropped to its end
// rather than held, so a flood of parameter bytes cannot grow the buffer.
constexpr std::size_t kMaxSequence = 64;

// Bits of the modifier parameter (its value less one) in xterm's and kitty's forms.
constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 4;
constexpr unsigned kLocks = 64 | 128;  // Caps Lock, Num Lock: they do not change the key

// kitty's numbers for the keypad keys, which it reports apart from the main keys.
constexpr std::uint32_t kKeypadFirst = 57399;  // KP_0
constexpr std::uint32_t kKeypadLast = 57427;   // KP_BEGIN

constexpr Key Ch(std::uint32_t c) {
  return Key::Character(static_cast<std::uint8_t>(c));
}
constexpr Key Named(KeyName n) {
  return Key::Named(n);
}
constexpr Key kOther = Named(KeyName::Other);

bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// A navigation or function key with the modifiers held. Shift does not change these keys
// on the PC keyboard; Ctrl gives the Ctrl forms where the PC has them; Alt, Super, Hyper
// and Meta make keys the entry screen does not bind.
Key WithModifiers(KeyName base, unsigned mods) {
  mods &= ~kLocks;
  if ((mods & ~(kShift | kCtrl)) != 0) return kOther;
  if (base == KeyName::F1 && mods != 0) return kOther;  // Shift+F1, Ctrl+F1 are other keys
  if ((mods & kCtrl) == 0) return Named(base);
  switch (base) {
    case KeyName::Left:
      return Named(KeyName::CtrlLeft);
    case KeyName::Right:
      return Named(KeyName::CtrlRight);
    case KeyName::Home:
      return Named(KeyName::CtrlHome);
    case KeyName::End:
      return Named(KeyName::CtrlEnd);
    case KeyName::PgUp:
      return Named(KeyName::CtrlPgUp);
    case KeyName::PgDn:
      return Named(KeyName::CtrlPgDn);
    default:
      return kOther;
  }
}

Key FromCodePoint(std::uint32_t code, std::uint32_t shifted, unsigned mods);

Key FromKeypad(std::uint32_t code, unsigned mods) {
  static constexpr char kText[] = "0123456789./*-+\r=,";
  if (code - kKeypadFirst < sizeof kText - 1)
    return FromCodePoint(static_cast<std::uint8_t>(kText[code - kKeypadFirst]), 0, mods);
  static constexpr KeyName kNav[] = {KeyName::Left, KeyName::Right, KeyName::Up,   KeyName::Down,
                                     KeyName::PgUp, KeyName::PgDn,  KeyName::Home, KeyName::End,
                                     KeyName::Ins,  KeyName::Del};
  std::uint32_t nav = code - kKeypadFirst - (sizeof kText - 1);
  if (nav < std::size(kNav)) return WithModifiers(kNav[nav], mods);
  return kOther;  // KP_BEGIN
}

// A key given by its Unicode code point and modifiers (kitty's CSI u, xterm's CSI 27 ~),
// as the PC keyboard gives it.
Key FromCodePoint(std::uint32_t code, std::uint32_t shifted, unsigned mods) {
  mods &= ~kLocks;
  if (code >= kKeypadFirst && code <= kKeypadLast) return FromKeypad(code, mods);
  if ((mods & ~(kShift | kCtrl)) != 0) return kOther;
  const bool ctrl = (mods & kCtrl) != 0;
  const bool shift = (mods & kShift) != 0;
  switch (code) {
    case 27:
      return ctrl ? kOther : Ch(0x1B);
    case 13:
      return Ch(ctrl ? 0x0A : 0x0D);
    case 9:
      if (ctrl) return kOther;
      return shift ? Named(KeyName::ShiftTab) : Ch(0x09);
    case 8:
    case 127:
      return Ch(ctrl ? 0x7F : 0x08);
    default:
      break;
  }
  if (ctrl) {
    std::uint32_t c = (code >= 'A' && code <= 'Z') ? code + 32 : code;
    if (c == 'c') return Named(KeyName::Break);
    if ((c >= 'a' && c <= 'z') || c == '[' || c == '\\' || c == ']') return Ch(c & 0x1F);
    return kOther;
  }
  if (shift) {
    if (shifted != 0)
      code = shifted;
    else if (code >= 'a' && code <= 'z')
      code -= 32;
  }
  if (code >= 0x20 && code < 0x7F) return Ch(code);
  return kOther;  // not ASCII: never a hex digit
}

Key FromByte(std::uint8_t b) {
  switch (b) {
    case 0x03:
      return Named(KeyName::Break);
    case 0x7F:
    case 0x08:
      return Ch(0x08);  // Backspace as DEL or ^H
    case 0x00:
      return kOther;  // Ctrl+Space, Ctrl+@
    default:
      return Ch(b);
  }
}

// CSI and SS3 parameters: fields split by ';', sub-values by ':'. Missing values are 0.
struct Params {
  static constexpr int kFields = 4;
  static constexpr int kSubs = 3;
  std::array<std::array<std::uint32_t, kSubs>, kFields> v{};
  bool valid = true;

  static Params Parse(const std::uint8_t* p, const std::uint8_t* end) {
    Params r;
    int field = 0;
    int sub = 0;
    for (; p != end; ++p) {
      if (*p == ';') {
        ++field;
        sub = 0;
      } else if (*p == ':') {
        ++sub;
      } else if (*p >= '0' && *p <= '9') {
        if (field < kFields && sub < kSubs) {
          std::uint32_t& x = r.v[field][sub];
          x = std::min<std::uint32_t>(x * 10 + (*p - '0'), 0xFFFFFF);
        }
      } else {
        r.valid = false;
      }
    }
    return r;
  }
  unsigned Mods(int field) const {
    std::uint32_t m = v[field][0];
    return m == 0 ? 0 : static_cast<unsigned>(m - 1);
  }
};

// The cursor keys and F1 end in the same letter in CSI and SS3 forms; rxvt sends the
// lower-case letters for its modified arrows.
std::optional<KeyName> CursorKey(std::uint8_t final) {
  switch (final) {
    case 'A':
    case 'a':
      return KeyName::Up;
    case 'B':
    case 'b':
      return KeyName::Down;
    case 'C':
    case 'c':
      return KeyName::Right;
    case 'D':
    case 'd':
      return KeyName::Left;
    case 'H':
      return KeyName::Home;
    case 'F':
      return KeyName::End;
    case 'P':
      return KeyName::F1;
    default:
      return std::nullopt;
  }
}

bool IsLower(std::uint8_t b) {
  return b >= 'a' && b <= 'z';
}

// The key of a complete CSI sequence; nothing for a key-release or repeat report.
std::optional<Key> FromCsi(const Params& p, std::uint8_t final) {
  if (!p.valid) return kOther;
  std::uint32_t event = p.v[1][1];
  if (event == 2 || event == 3) return std::nullopt;
  const unsigned mods = p.Mods(1);
  // rxvt's Shift+arrows (CSI a-d): Shift leaves arrows as they are.
  if (std::optional<KeyName> base = CursorKey(final)) return WithModifiers(*base, mods);
  switch (final) {
    case 'Z':
      return WithModifiers(KeyName::ShiftTab, mods);
    case 'u':
      return FromCodePoint(p.v[0][0], p.v[0][1], mods);
    case '~':
    case '^':  // rxvt: Ctrl
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Ctrl+Shift
      break;
    default:
      return kOther;
  }
  if (final == '~' && p.v[0][0] == 27) return FromCodePoint(p.v[2][0], 0, p.Mods(1));
  unsigned extra = final == '^' ? kCtrl : final == '$' ? kShift : final == '@' ? kCtrl | kShift : 0;
  switch (p.v[0][0]) {
    case 1:
    case 7:
      return WithModifiers(KeyName::Home, mods | extra);
    case 2:
      return WithModifiers(KeyName::Ins, mods | extra);
    case 3:
      return WithModifiers(KeyName::Del, mods | extra);
    case 4:
    case 8:
      return WithModifiers(KeyName::End, mods | extra);
    case 5:
      return WithModifiers(KeyName::PgUp, mods | extra);
    case 6:
      return WithModifiers(KeyName::PgDn, mods | extra);
    case 11:
      return WithModifiers(KeyName::F1, mods | extra);
    default:
      return kOther;
  }
}

Key FromSs3(unsigned mods, std::uint8_t final) {
  // rxvt's Ctrl+arrows: SS3 a-d.
  if (std::optional<KeyName> base = CursorKey(final))
    return WithModifiers(*base, IsLower(final) ? mods | kCtrl : mods);
  switch (final) {
    case 'M':  // keypad Enter
      return FromCodePoint(13, 0, mods);
    case 'I':
      return FromCodePoint(9, 0, mods);
    case ' ':
      return FromCodePoint(' ', 0, mods);
    case 'X':
      return FromCodePoint('=', 0, mods);
    default:
      break;
  }
  if (final >= 'j' && final <= 'y')  // application keypad: * + , - . / 0-9
    return FromCodePoint(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']), 0, mods);
  return kOther;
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
  if (pos + 1 == n) return final ? Step::Of(1, Ch(0x1B)) : Step::More();
  const std::uint8_t b = held_[pos + 1];
  if (b == '[') return DecodeCsi(pos, final);
  if (b == 'O') return DecodeSs3(pos, final);
  if (b == kEsc) return Step::Of(1, Ch(0x1B));  // Esc pressed twice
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
    return Step::Of(first + 2 - pos, f == 'A' ? Named(KeyName::F1) : kOther);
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
  return Step::Of(j + 1 - pos, FromCsi(Params::Parse(held_.data() + first, held_.data() + j), f));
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
  Params p = Params::Parse(held_.data() + mods_from, held_.data() + j);
  return Step::Of(j + 1 - pos, FromSs3(p.Mods(0), f));
}

std::span<const TerminfoKey> TerminfoKeys() {
  static constexpr TerminfoKey kKeys[] = {
      {"kcuu1", Named(KeyName::Up)},
      {"kcud1", Named(KeyName::Down)},
      {"kcub1", Named(KeyName::Left)},
      {"kcuf1", Named(KeyName::Right)},
      {"kLFT5", Named(KeyName::CtrlLeft)},
      {"kRIT5", Named(KeyName::CtrlRight)},
      {"khome", Named(KeyName::Home)},
      {"kend", Named(KeyName::End)},
      {"kHOM5", Named(KeyName::CtrlHome)},
      {"kEND5", Named(KeyName::CtrlEnd)},
      {"kpp", Named(KeyName::PgUp)},
      {"knp", Named(KeyName::PgDn)},
      {"kPRV5", Named(KeyName::CtrlPgUp)},
      {"kNXT5", Named(KeyName::CtrlPgDn)},
      {"kich1", Named(KeyName::Ins)},
      {"kdch1", Named(KeyName::Del)},
      {"kf1", Named(KeyName::F1)},
      {"kcbt", Named(KeyName::ShiftTab)},
      {"kent", Ch(0x0D)},
  };
  return kKeys;
}

}  // namespace host
