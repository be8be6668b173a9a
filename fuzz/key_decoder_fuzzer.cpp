// The key decoder on arbitrary byte streams: the keys do not depend on how the bytes were
// cut into reads, a Timeout leaves nothing held, no step invents keys from nothing, and
// bytes outside escape sequences come through one key each.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "term/key_decoder.h"

namespace {

using term::Key;
using term::KeyName;
using Bytes = std::vector<std::uint8_t>;

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// Sequences as a terminal description may name them (xterm's and rxvt's forms), so that
// the added-sequence matching is fuzzed along with the built-in forms.
void AddTerminfoLike(term::KeyDecoder& d, std::uint8_t choice) {
  static const struct {
    const char* bytes;
    Key key;
  } kAdded[] = {
      {"\x1bOA", Key::Named(KeyName::Up)},    {"\x1b[1;5D", Key::Named(KeyName::CtrlLeft)},
      {"\x1b[7~", Key::Named(KeyName::Home)}, {"\x1b[8^", Key::Named(KeyName::CtrlEnd)},
      {"\x1bOM", Key::Character(0x0D)},       {"\x1b[Z", Key::Named(KeyName::ShiftTab)},
      {"\x1b[2", Key::Named(KeyName::Ins)},   {"\x1b[[A", Key::Named(KeyName::F1)},
  };
  for (std::size_t i = 0; i < std::size(kAdded); ++i) {
    if (choice & (1u << i)) d.AddSequence(kAdded[i].bytes, kAdded[i].key);
  }
}

// Feeds the pieces in order, with a Timeout after those marked; returns every event, the
// pieces of one paste joined (a paste cut into reads comes in pieces).
std::vector<term::Event> Decode(std::uint8_t added, const std::vector<Bytes>& pieces,
                                const std::vector<bool>& timeout_after) {
  term::KeyDecoder d;
  AddTerminfoLike(d, added);
  std::vector<term::Event> events;
  std::size_t fed = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    d.Feed(pieces[i], events);
    fed += pieces[i].size();
    if (timeout_after[i]) {
      d.Timeout(events);
      Require(!d.Pending(), "nothing held after a Timeout");
    }
    Require(events.size() <= fed, "every event is made of bytes");
  }
  std::vector<term::Event> joined;
  for (term::Event& e : events) {
    Require(e.kind != term::Event::Kind::Paste || !e.text.empty(), "no empty paste");
    if (e.kind == term::Event::Kind::Paste && !joined.empty() &&
        joined.back().kind == term::Event::Kind::Paste) {
      joined.back().text += e.text;
    } else {
      joined.push_back(std::move(e));
    }
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto added = in.ConsumeIntegral<std::uint8_t>();
  // Bursts: the bytes between two escape delays, each cut into reads at arbitrary points.
  const auto bursts = in.ConsumeIntegralInRange<int>(1, 4);
  std::vector<Bytes> whole, cut;
  std::vector<bool> whole_timeouts, cut_timeouts;
  for (int b = 0; b < bursts && in.remaining_bytes() > 0; ++b) {
    const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 512);
    const auto cuts = in.ConsumeIntegralInRange<int>(0, 5);
    std::vector<std::size_t> at;
    for (int c = 0; c < cuts; ++c) at.push_back(in.ConsumeIntegralInRange<std::size_t>(0, length));
    const bool timeout = b + 1 == bursts || in.ConsumeBool();
    const Bytes burst = in.ConsumeBytes<std::uint8_t>(length);
    std::sort(at.begin(), at.end());
    std::size_t from = 0;
    for (std::size_t a : at) {
      a = std::min(a, burst.size());
      cut.emplace_back(burst.begin() + from, burst.begin() + a);
      cut_timeouts.push_back(false);
      from = a;
    }
    cut.emplace_back(burst.begin() + from, burst.end());
    cut_timeouts.push_back(timeout);
    whole.push_back(burst);
    whole_timeouts.push_back(timeout);
  }
  if (whole.empty()) return 0;
  whole_timeouts.back() = cut_timeouts.back() = true;

  const std::vector<term::Event> keys = Decode(added, whole, whole_timeouts);
  Require(Decode(added, cut, cut_timeouts) == keys, "the same events however the bytes are cut");

  // Without ESC and outside UTF-8, each byte is one key: printable ASCII as itself, DEL and
  // ^H as Backspace, ^C as the break key.
  bool plain = true;
  for (const Bytes& burst : whole)
    plain = plain && std::none_of(burst.begin(), burst.end(),
                                  [](std::uint8_t b) { return b == 0x1B || b >= 0x80; });
  if (added == 0 && plain) {
    std::size_t k = 0;
    for (const Bytes& burst : whole) {
      for (std::uint8_t b : burst) {
        Require(k < keys.size(), "one key per plain byte");
        Require(keys[k].kind == term::Event::Kind::Key, "plain bytes are keys");
        const Key key = keys[k++].key;
        if (b >= 0x20 && b < 0x7F) Require(key == Key::Character(b), "printable as itself");
        if (b == 0x7F || b == 0x08) Require(key == Key::Character(0x08), "DEL and ^H as Backspace");
        if (b == 0x03) Require(key == Key::Named(KeyName::Break), "^C as break");
        if (b == 0x0D || b == 0x0A || b == 0x09)
          Require(key == Key::Character(b), "Enter, ^J and Tab as themselves");
      }
    }
    Require(k == keys.size(), "no key beyond the plain bytes");
  }
  return 0;
}
