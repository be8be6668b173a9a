#include "term/key_decoder.h"

#include <algorithm>
#include <optional>

#include "term/escape_keys.h"

namespace term {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

// Longer than any key a terminal sends; an escape sequence beyond it is dropped to its end
// rather than held, so a flood of parameter bytes cannot grow the buffer.
constexpr std::size_t kMaxSequence = 64;
// The most of one paste that is typed; the rest is read and dropped. Ten fields of two
// digits take far less.
constexpr std::size_t kMaxPaste = 4096;

constexpr std::string_view kPasteEnd = "\x1b[201~";

constexpr Key kOther = Key::Named(KeyName::Other);
constexpr Key kEscKey = Key::Character(kEsc);

bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM), ESC X (SOS): a string to BEL or ST.
bool IsStringIntroducer(std::uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

// An SGR mouse report's press (CSI < b;x;y M); nothing for a release, a motion or a report
// without a cell.
std::optional<Event> MouseOf(const SequenceParams& p, std::uint8_t final) {
  constexpr unsigned kMotion = 32;
  constexpr unsigned kModifiers =
      MousePress::kMouseShift | MousePress::kMouseAlt | MousePress::kMouseCtrl;
  const unsigned b = p.v[0][0];
  if (final != 'M' || !p.valid || (b & kMotion) != 0 || p.v[1][0] == 0 || p.v[2][0] == 0)
    return std::nullopt;
  return Event::OfMouse({static_cast<int>(p.v[1][0]), static_cast<int>(p.v[2][0]),
                         static_cast<int>(b & ~kModifiers), b & kModifiers});
}

}  // namespace

// One decoding step: `length` bytes make (at most) one event. Length 0: wait for more bytes.
struct KeyDecoder::Step {
  std::size_t length = 0;
  std::optional<Event> event;
  bool skip_rest = false;  // an overlong sequence: drop what is left of it as it comes
  Mode next = Mode::Keys;  // a string or a paste begins

  static Step More() { return {}; }
  static Step Of(std::size_t n, std::optional<Key> k) {
    Step s;
    s.length = n;
    if (k) s.event = Event::OfKey(*k);
    return s;
  }
  static Step Dropped(std::size_t n) { return Of(n, std::nullopt); }
  static Step Begins(std::size_t n, Mode mode) {
    Step s = Dropped(n);
    s.next = mode;
    return s;
  }
  // The first n bytes of a sequence too long to be a key: an Other key, the rest skipped.
  static Step Overlong(std::size_t n) {
    Step s = Of(n, kOther);
    s.skip_rest = true;
    return s;
  }
};

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<Event>& out) {
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  fed_ += bytes.size();
  Run(false, out);
}

void KeyDecoder::Timeout(std::vector<Event>& out) {
  if (mode_ == Mode::Paste) return;
  Run(true, out);
  if (mode_ == Mode::Paste) return;
  held_.clear();
  mode_ = Mode::Keys;
  skipping_ = false;
}

KeyDecoder::Holding KeyDecoder::Held() const {
  if (mode_ == Mode::Paste) return Holding::Paste;
  if (mode_ != Mode::Keys || skipping_) return Holding::Sequence;
  if (held_.empty()) return Holding::Nothing;
  return held_.size() == 1 && held_[0] == kEsc ? Holding::LoneEsc : Holding::Sequence;
}

void KeyDecoder::Reset() {
  held_.clear();
  mode_ = Mode::Keys;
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

void KeyDecoder::Run(bool final, std::vector<Event>& out) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    if (mode_ == Mode::String) {
      const std::size_t next = SkipString(pos, final);
      if (next == pos && mode_ == Mode::String) break;
      pos = next;
      continue;
    }
    if (mode_ == Mode::Paste) {
      const std::size_t next = TakePaste(pos, out);
      if (next == pos && mode_ == Mode::Paste) break;
      pos = next;
      continue;
    }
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
    if (s.event && s.event->kind == Event::Kind::Reply) {
      s.event->reply.begins_at = fed_ - held_.size() + pos;
    }
    if (s.event) out.push_back(std::move(*s.event));
    pos += s.length;
    skipping_ = s.skip_rest;
    mode_ = s.next;
    if (mode_ == Mode::Paste) pasted_ = 0;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Inside a string: drops its bytes up to and with BEL or ST (ESC \). An ESC that does not
// begin ST ends the string too, and is read afresh. Gives where reading goes on; pos itself
// when it must wait for the byte after an ESC.
std::size_t KeyDecoder::SkipString(std::size_t pos, bool final) {
  for (; pos < held_.size(); ++pos) {
    const std::uint8_t b = held_[pos];
    if (b == kBel) {
      mode_ = Mode::Keys;
      return pos + 1;
    }
    if (b != kEsc) continue;
    if (pos + 1 == held_.size()) {
      if (!final) return pos;
      mode_ = Mode::Keys;  // cut short: dropped
      return pos + 1;
    }
    mode_ = Mode::Keys;
    return held_[pos + 1] == '\\' ? pos + 2 : pos;
  }
  return pos;
}

// Inside a paste: gives its text up to the end marker as Paste events (at most kMaxPaste
// bytes of it; the rest is read and dropped), and keeps a piece that may begin the marker
// until the rest comes. Only the marker ends it.
std::size_t KeyDecoder::TakePaste(std::size_t pos, std::vector<Event>& out) {
  const std::string_view rest(reinterpret_cast<const char*>(held_.data() + pos),
                              held_.size() - pos);
  std::size_t text = rest.find(kPasteEnd);
  const bool ends = text != std::string_view::npos;
  if (!ends) {
    text = rest.size();
    // A tail that may be the start of the marker waits for the next piece.
    for (std::size_t k = std::min(rest.size(), kPasteEnd.size() - 1); k > 0; --k) {
      if (kPasteEnd.starts_with(rest.substr(rest.size() - k))) {
        text = rest.size() - k;
        break;
      }
    }
  }
  const std::size_t kept = std::min(text, kMaxPaste - std::min(pasted_, kMaxPaste));
  if (kept > 0) out.push_back(Event::OfPaste(std::string(rest.substr(0, kept))));
  pasted_ += text;
  if (ends) mode_ = Mode::Keys;
  return pos + text + (ends ? kPasteEnd.size() : 0);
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
  if (IsStringIntroducer(b)) return Step::Begins(2, Mode::String);
  // Alt with a key: one Other for both.
  Step next = DecodePlain(pos + 1, final);
  if (next.length == 0) return Step::More();
  return Step::Of(next.length + 1, kOther);
}

KeyDecoder::Step KeyDecoder::DecodeCsi(std::size_t pos, bool final) const {
  const std::size_t n = held_.size();
  const std::size_t first = pos + 2;
  // Cut short at the Timeout: its bytes are dropped, never keys.
  auto cut = [&] { return final ? Step::Dropped(n - pos) : Step::More(); };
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
    if (j - pos >= kMaxSequence) return Step::Overlong(j - pos);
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
    return Step::Dropped(j + 4 - pos);
  }
  if (intermediates && !reply) return Step::Of(j + 1 - pos, kOther);
  return DecodeCsiEnd(pos, first, j, reply);
}

// A whole CSI sequence from pos, its parameters from first, its final byte at end.
KeyDecoder::Step KeyDecoder::DecodeCsiEnd(std::size_t pos, std::size_t first, std::size_t end,
                                          bool reply) const {
  const std::uint8_t f = held_[end];
  const std::size_t length = end + 1 - pos;
  if (!reply) {
    const SequenceParams p = SequenceParams::Parse(held_.data() + first, held_.data() + end);
    if (f == '~' && p.valid && p.v[0][0] == 200 && p.v[1][0] == 0) {
      return Step::Begins(length, Mode::Paste);
    }
    if (f == '~' && p.valid && p.v[0][0] == 201) return Step::Dropped(length);  // a stray end
    return Step::Of(length, FromCsi(p, f));
  }
  // Replies to queries and mouse reports are no keys: they cannot end a ^K pair or be taken
  // as ^P's plain character.
  const std::uint8_t marker = held_[first];
  const SequenceParams p = SequenceParams::Parse(held_.data() + first + 1, held_.data() + end);
  Step s = Step::Dropped(length);
  if (marker == '<') {
    s.event = MouseOf(p, f);
  } else if (marker == '?' && f == 'c') {
    s.event = Event::OfReply({TerminalReply::Kind::PrimaryAttributes, p.v[0][0]});
  } else if (marker == '?' && f == 'u') {
    s.event = Event::OfReply({TerminalReply::Kind::KittyFlags, p.v[0][0]});
  } else if (marker == '>' && f == 'm' && p.v[0][0] == 4) {
    s.event = Event::OfReply({TerminalReply::Kind::ModifyOtherKeys, p.v[1][0]});
  }
  return s;
}

KeyDecoder::Step KeyDecoder::DecodeSs3(std::size_t pos, bool final) const {
  const std::size_t n = held_.size();
  const std::size_t first = pos + 2;
  std::size_t j = first;
  // Old xterms put a modifier between O and the final byte (ESC O 5 D).
  for (; j < n && ((held_[j] >= '0' && held_[j] <= '9') || held_[j] == ';'); ++j) {
    if (j - pos >= kMaxSequence) return Step::Overlong(j - pos);
  }
  if (j == n) return final ? Step::Dropped(n - pos) : Step::More();
  const std::uint8_t f = held_[j];
  if (f < 0x20 || f >= 0x7F) return Step::Of(j - pos, kOther);
  std::size_t mods_from = first;  // the last parameter holds the modifier
  for (std::size_t k = first; k < j; ++k)
    if (held_[k] == ';') mods_from = k + 1;
  const SequenceParams p = SequenceParams::Parse(held_.data() + mods_from, held_.data() + j);
  return Step::Of(j + 1 - pos, FromSs3(p.Mods(0), f));
}

}  // namespace term
