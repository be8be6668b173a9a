#include "term/escape_keys.h"

#include <algorithm>

namespace term {
namespace {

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

}  // namespace

SequenceParams SequenceParams::Parse(const std::uint8_t* p, const std::uint8_t* end) {
  SequenceParams r;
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

std::optional<Key> FromCsi(const SequenceParams& p, std::uint8_t final) {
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

}  // namespace term
