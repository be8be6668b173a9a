#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "term/escape_keys.h"

namespace {

using term::Event;
using term::Key;
using term::KeyName;

Key C(std::uint8_t c) {
  return Key::Character(c);
}
Key N(KeyName n) {
  return Key::Named(n);
}
const Key kOther = N(KeyName::Other);
const std::string E = "\x1b";

std::string Show(const std::string& bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    if (b >= 0x21 && b < 0x7F) {
      s += static_cast<char>(b);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "<%02X>", b);
      s += hex;
    }
  }
  return s;
}

// What a case expects: a key, or another event.
struct Expected {
  Expected(Key key) : event(Event::OfKey(key)) {}  // NOLINT: a key stands for its event
  Expected(Event e) : event(std::move(e)) {}       // NOLINT
  Event event;
};

Event Paste(const std::string& text) {
  return Event::OfPaste(text);
}
Event Reply(term::TerminalReply::Kind kind, unsigned value) {
  return Event::OfReply({kind, value});
}
Event Press(int column, int row, int button = 0, unsigned modifiers = 0) {
  return Event::OfMouse({column, row, button, modifiers});
}

std::string Show(const Event& e) {
  std::string s;
  const Key& k = e.key;
  switch (e.kind) {
    case Event::Kind::Key:
      // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "C" + to_string.
      s.append(k.name == KeyName::Char ? "C" : "N");
      s.append(std::to_string(k.name == KeyName::Char ? int(k.ch) : int(k.name)));
      break;
    case Event::Kind::Paste:
      s.append("P[").append(Show(e.text)).append("]");
      break;
    case Event::Kind::Mouse:
      s.append("M").append(std::to_string(e.mouse.column)).append(",");
      s.append(std::to_string(e.mouse.row)).append(",").append(std::to_string(e.mouse.button));
      s.append(",").append(std::to_string(e.mouse.modifiers));
      break;
    case Event::Kind::Reply:
      s.append("R").append(std::to_string(int(e.reply.kind))).append(",");
      s.append(std::to_string(e.reply.value));
      break;
    default:
      s.append("E").append(std::to_string(int(e.kind)));
      break;
  }
  return s.append(" ");
}

// Pastes cut into pieces give their text in pieces: shown joined, as one paste.
std::string Show(const std::vector<Event>& events) {
  std::string s;
  std::string paste;
  for (const Event& e : events) {
    if (e.kind == Event::Kind::Paste) {
      paste += e.text;
      continue;
    }
    if (!paste.empty()) s += Show(Paste(std::exchange(paste, {})));
    s += Show(e);
  }
  if (!paste.empty()) s += Show(Paste(paste));
  return s;
}

std::string Show(const std::vector<Expected>& expected) {
  std::vector<Event> events;
  for (const Expected& e : expected) events.push_back(e.event);
  return Show(events);
}

void Feed(term::KeyDecoder& d, const std::string& bytes, std::vector<Event>& out) {
  d.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
}

// Feeds `bytes` cut at `cuts` (ascending offsets), then lets the escape delay run out.
std::vector<Event> DecodeCut(const std::string& bytes, const std::vector<std::size_t>& cuts,
                             term::KeyDecoder d = {}) {
  std::vector<Event> out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    Feed(d, bytes.substr(from, cut - from), out);
    from = cut;
  }
  Feed(d, bytes.substr(from), out);
  d.Timeout(out);
  EXPECT_FALSE(d.Pending());
  return out;
}

// The same keys however the bytes are cut: whole, at each single position, byte by byte.
void ExpectKeysAtEveryCut(const std::string& bytes, const std::vector<Expected>& keys,
                          const term::KeyDecoder& d = {}) {
  EXPECT_EQ(Show(DecodeCut(bytes, {}, d)), Show(keys)) << Show(bytes) << " whole";
  std::vector<std::size_t> every;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_EQ(Show(DecodeCut(bytes, {cut}, d)), Show(keys)) << Show(bytes) << " cut at " << cut;
    every.push_back(cut);
  }
  EXPECT_EQ(Show(DecodeCut(bytes, every, d)), Show(keys)) << Show(bytes) << " byte by byte";
}

struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<Expected> keys;
  bool waits = false;  // ends in something only the end of a wait can complete
};

// Byte strings as these terminals send them.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // xterm, normal cursor mode, no key modes
      {"xterm", E + "[A", {N(KeyName::Up)}},
      {"xterm", E + "[B", {N(KeyName::Down)}},
      {"xterm", E + "[C", {N(KeyName::Right)}},
      {"xterm", E + "[D", {N(KeyName::Left)}},
      {"xterm", E + "[H", {N(KeyName::Home)}},
      {"xterm", E + "[F", {N(KeyName::End)}},
      {"xterm", E + "[2~", {N(KeyName::Ins)}},
      {"xterm", E + "[3~", {N(KeyName::Del)}},
      {"xterm", E + "[5~", {N(KeyName::PgUp)}},
      {"xterm", E + "[6~", {N(KeyName::PgDn)}},
      {"xterm", E + "OP", {N(KeyName::F1)}},
      {"xterm", E + "[1;5D", {N(KeyName::CtrlLeft)}},
      {"xterm", E + "[1;5C", {N(KeyName::CtrlRight)}},
      {"xterm", E + "[1;5H", {N(KeyName::CtrlHome)}},
      {"xterm", E + "[1;5F", {N(KeyName::CtrlEnd)}},
      {"xterm", E + "[5;5~", {N(KeyName::CtrlPgUp)}},
      {"xterm", E + "[6;5~", {N(KeyName::CtrlPgDn)}},
      {"xterm", E + "[1;6D", {N(KeyName::CtrlLeft)}},  // Ctrl+Shift
      {"xterm", E + "[1;2D", {N(KeyName::Left)}},      // Shift leaves arrows alone
      {"xterm", E + "[3;2~", {N(KeyName::Del)}},
      {"xterm", E + "[1;5A", {kOther}},  // Ctrl+Up: no binding
      {"xterm", E + "[1;3D", {kOther}},  // Alt+Left
      {"xterm", E + "[2;5~", {kOther}},  // Ctrl+Ins
      {"xterm", E + "[1;2P", {kOther}},  // Shift+F1
      {"xterm", E + "[24~", {kOther}},   // F12
      {"xterm", E + "[15;5~", {kOther}},
      {"xterm", E + "[Z", {N(KeyName::ShiftTab)}},
      {"xterm", E + "OA", {N(KeyName::Up)}},  // application cursor mode
      {"xterm", E + "OD", {N(KeyName::Left)}},
      {"xterm", E + "OH", {N(KeyName::Home)}},
      {"xterm", E + "OF", {N(KeyName::End)}},
      {"xterm", E + "O5D", {N(KeyName::CtrlLeft)}},  // old xterm modifier form
      {"xterm", E + "OM", {C(0x0D)}},                // keypad Enter
      {"xterm", E + "Op" + E + "Ok", {C('0'), C('+')}},
      {"xterm", "\x7f\x08", {C(0x08), C(0x08)}},  // Backspace, Ctrl+Backspace
      {"xterm", "\r\n\t", {C(0x0D), C(0x0A), C(0x09)}},
      {"xterm", "\x03", {N(KeyName::Break)}},
      {"xterm", "\x0b\x04\x11\x03", {C(0x0B), C(0x04), C(0x11), N(KeyName::Break)}},
      {"xterm", "aF9 +", {C('a'), C('F'), C('9'), C(' '), C('+')}},
      {"xterm", std::string(1, '\0'), {kOther}},  // Ctrl+Space
      {"xterm", E + "x", {kOther}},               // Alt+x
      {"xterm", E + "\x0d", {kOther}},            // Alt+Enter
      {"xterm", E + E + "[A", {C(0x1B), N(KeyName::Up)}},
      {"xterm", E, {C(0x1B)}, true},
      {"xterm", E + E, {C(0x1B), C(0x1B)}, true},
      // xterm with modifyOtherKeys 1 and 2, and formatOtherKeys
      {"xterm-mok", E + "[27;5;13~", {C(0x0A)}},  // Ctrl+Enter
      {"xterm-mok", E + "[27;2;13~", {C(0x0D)}},  // Shift+Enter
      {"xterm-mok", E + "[27;5;9~", {kOther}},    // Ctrl+Tab
      {"xterm-mok", E + "[27;2;9~", {N(KeyName::ShiftTab)}},
      {"xterm-mok", E + "[27;5;106~", {C(0x0A)}},  // Ctrl+J
      {"xterm-mok", E + "[27;5;99~", {N(KeyName::Break)}},
      {"xterm-mok", E + "[27;5;100~", {C(0x04)}},
      {"xterm-mok", E + "[27;6;75~", {C(0x0B)}},  // Ctrl+Shift+K
      {"xterm-mok", E + "[27;5;127~", {C(0x7F)}},
      {"xterm-mok", E + "[27;5;8~", {C(0x7F)}},
      {"xterm-mok", E + "[27;3;120~", {kOther}},
      {"xterm-mok", E + "[27;2;33~", {C('!')}},
      {"xterm-mok", E + "[13;5u", {C(0x0A)}},
      // tmux with extended-keys on (TERM=tmux-256color)
      {"tmux", E + "[27;5;13~", {C(0x0A)}},
      {"tmux", E + "[1~", {N(KeyName::Home)}},
      {"tmux", E + "[4~", {N(KeyName::End)}},
      {"tmux", E + "OA", {N(KeyName::Up)}},
      {"tmux", E + "[1;5D", {N(KeyName::CtrlLeft)}},
      {"tmux", E + "[5;5~", {N(KeyName::CtrlPgUp)}},
      {"tmux", E + "[6;5~", {N(KeyName::CtrlPgDn)}},
      {"tmux", E + "[Z", {N(KeyName::ShiftTab)}},
      {"tmux", E + "OP", {N(KeyName::F1)}},
      {"tmux", "\n", {C(0x0A)}},
      // kitty with the disambiguate flag
      {"kitty", E + "[27u", {C(0x1B)}},
      {"kitty", E + "[99;5u", {N(KeyName::Break)}},
      {"kitty", E + "[9;2u", {N(KeyName::ShiftTab)}},
      {"kitty", E + "[127;5u", {C(0x7F)}},
      {"kitty", E + "[106;5u", {C(0x0A)}},
      {"kitty", E + "[97;5u", {C(0x01)}},
      {"kitty", E + "[122;5u", {C(0x1A)}},
      {"kitty", E + "[107;6u", {C(0x0B)}},  // Ctrl+Shift+K
      {"kitty", E + "[104;5u", {C(0x08)}},  // Ctrl+H
      {"kitty", E + "[13u", {C(0x0D)}},
      {"kitty", E + "[9u", {C(0x09)}},
      {"kitty", E + "[127u", {C(0x08)}},
      {"kitty", E + "[13;5u", {C(0x0A)}},
      {"kitty", E + "[13;2u", {C(0x0D)}},
      {"kitty", E + "[120;3u", {kOther}},              // Alt+x
      {"kitty", E + "[97;69u", {C(0x01)}},             // Ctrl+A with Caps Lock on
      {"kitty", E + "[99;133u", {N(KeyName::Break)}},  // Ctrl+C with Num Lock on
      {"kitty", E + "[97:65;2u", {C('A')}},
      {"kitty", E + "[97;5:3u" + E + "[97;5:2u" + E + "[1;1:3D", {}},  // release, repeat
      {"kitty", E + "[57399u" + E + "[57404u", {C('0'), C('5')}},      // keypad digits
      {"kitty", E + "[57417u", {N(KeyName::Left)}},
      {"kitty", E + "[57421;5u", {N(KeyName::CtrlPgUp)}},
      {"kitty", E + "[57414;5u", {C(0x0A)}},  // Ctrl + keypad Enter
      {"kitty", E + "[57427u", {kOther}},
      {"kitty", E + "[1;5D", {N(KeyName::CtrlLeft)}},
      {"kitty", E + "[P", {N(KeyName::F1)}},
      // F1 in every form a terminal sends it: SS3 P (xterm, tmux, screen), CSI 11 ~ (rxvt,
      // old xterms, kitty's legacy table), CSI 1 P and CSI P (xterm's with a parameter,
      // kitty), with no modifier or only the locks; a release is nothing, a repeat too.
      {"xterm", E + "[1P", {N(KeyName::F1)}},
      {"xterm", E + "[11~", {N(KeyName::F1)}},
      {"xterm", E + "[1;1P", {N(KeyName::F1)}},
      {"xterm", E + "[11;1~", {N(KeyName::F1)}},
      {"kitty", E + "[1;129P", {N(KeyName::F1)}},  // Num Lock on
      {"kitty", E + "[1;65P", {N(KeyName::F1)}},   // Caps Lock on
      {"kitty", E + "[1;1:1P", {N(KeyName::F1)}},  // a press, said so
      {"kitty", E + "[1;1:3P" + E + "[1;1:2P", {}},
      {"kitty", E + "[11;1:3~", {}},
      {"kitty", E + "[1;5P", {kOther}},  // Ctrl+F1
      {"screen", E + "OP", {N(KeyName::F1)}},
      {"kitty", E + "[13~", {kOther}},  // F3
      {"kitty", E + "[6;5~", {N(KeyName::CtrlPgDn)}},
      // the Linux console
      {"linux", E + "[[A", {N(KeyName::F1)}},
      {"linux", E + "[[B", {kOther}},
      {"linux", E + "[1~", {N(KeyName::Home)}},
      {"linux", E + "[4~", {N(KeyName::End)}},
      {"linux", E + "[2~" + E + "[3~", {N(KeyName::Ins), N(KeyName::Del)}},
      {"linux", E + "[5~" + E + "[6~", {N(KeyName::PgUp), N(KeyName::PgDn)}},
      {"linux", E + "[A" + E + "[D", {N(KeyName::Up), N(KeyName::Left)}},
      {"linux", "\x7f", {C(0x08)}},
      // rxvt
      {"rxvt", E + "[7~", {N(KeyName::Home)}},
      {"rxvt", E + "[8~", {N(KeyName::End)}},
      {"rxvt", E + "[11~", {N(KeyName::F1)}},
      {"rxvt", E + "Od", {N(KeyName::CtrlLeft)}},
      {"rxvt", E + "Oc", {N(KeyName::CtrlRight)}},
      {"rxvt", E + "Oa", {kOther}},
      {"rxvt", E + "[5^", {N(KeyName::CtrlPgUp)}},
      {"rxvt", E + "[6^", {N(KeyName::CtrlPgDn)}},
      {"rxvt", E + "[7^", {N(KeyName::CtrlHome)}},
      {"rxvt", E + "[8^", {N(KeyName::CtrlEnd)}},
      {"rxvt", E + "[d", {N(KeyName::Left)}},
      {"rxvt", E + "[5$a", {N(KeyName::PgUp), C('a')}},
      // text beyond ASCII, replies and garbage: never typed characters
      {"other", "\xc3\xa9", {kOther}},
      {"other", "\xe2\x82\xac", {kOther}},
      {"other", "\xf0\x9f\x98\x80", {kOther}},
      {"other", "\xff\x80", {kOther, kOther}},
      {"other",
       "\xc3"
       "A",
       {kOther, C('A')}},
      {"other", E + "\xc3\xa9", {kOther}},  // Alt+é
      {"other",                             // replies, in their place among the keys
       E + "[?1u1" + E + "[?64;1c" + E + "[>4;2m",
       {Reply(term::TerminalReply::Kind::KittyFlags, 1), C('1'),
        Reply(term::TerminalReply::Kind::PrimaryAttributes, 64),
        Reply(term::TerminalReply::Kind::ModifyOtherKeys, 2)}},
      {"other", E + "[1 q", {kOther}},
      {"other", E + "[M !!x" + E + "[<0;3;4M", {C('x'), Press(3, 4)}},  // mouse reports
      {"other",
       E + "[<2;80;25M" + E + "[<20;1;2M" + E + "[<65;9;9M",
       {Press(80, 25, 2), Press(1, 2, 0, 20), Press(9, 9, 65)}},
      {"other", E + "[<0;3;4m" + E + "[<32;3;4M" + E + "[<0;0;4M", {}},  // release, motion
      // strings the terminal replies with: read to BEL or ST and dropped
      {"other", E + "]11;rgb:1b1b/2c2c/3d3d\x07x", {C('x')}},                     // OSC
      {"other", E + "P1$r0m" + E + "\\y", {C('y')}},                              // DCS
      {"other", E + "_Gi=1;OK" + E + "\\z", {C('z')}},                            // APC
      {"other", E + "^privacy" + E + "\\" + E + "Xstart" + E + "\\1", {C('1')}},  // PM, SOS
      {"other", E + "]0;title" + E + "[A", {N(KeyName::Up)}},  // ESC that is no ST ends it
      {"other", E + "]11;rgb:1b1b/2c2c", {}, true},            // cut short: dropped
      // bracketed paste: text, never keys
      {"other",
       E + "[200~4F\r\n" + E + "\x03\t" + E + "[201~x",
       {Paste("4F\r\n\x1b\x03\t"), C('x')}},
      {"other", E + "[200~" + E + "[201" + E + "[201~", {Paste(E + "[201")}},
      {"other", E + "[201~", {}},  // an end without a start
      {"other", E + "[1\x03", {kOther, N(KeyName::Break)}},
      {"other", E + "[" + E + "[A", {kOther, N(KeyName::Up)}},
      {"other", E + "O\x03", {kOther, N(KeyName::Break)}},
      {"other", E + "[" + std::string(100, '1') + "~x", {kOther, C('x')}},
      // a sequence begun is never keys: cut short, it is dropped whole at the wait's end
      {"other", E + "[", {}, true},
      {"other", E + "O", {}, true},
      {"other", E + "[1;5", {}, true},
      {"other", E + "[[", {}, true},
      {"other", "\xe2\x82", {kOther}, true},
  };
  return cases;
}

TEST(KeyDecoder, DecodesRealTerminalsHoweverTheBytesAreCut) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.terminal);
    ExpectKeysAtEveryCut(c.bytes, c.keys);
    // Complete input is decoded at once: no wait for the escape delay.
    term::KeyDecoder d;
    std::vector<Event> out;
    Feed(d, c.bytes, out);
    EXPECT_EQ(d.Pending(), c.waits) << Show(c.bytes);
    if (!c.waits) {
      EXPECT_EQ(Show(out), Show(c.keys)) << Show(c.bytes);
    }
  }
}

TEST(KeyDecoder, DecodesEachTerminalsWholeSessionCutAnywhere) {
  std::map<std::string, std::pair<std::string, std::vector<Expected>>> sessions;
  for (const Case& c : Cases()) {
    if (c.waits) continue;
    auto& [bytes, keys] = sessions[c.terminal];
    bytes += c.bytes;
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
  }
  for (const auto& [terminal, session] : sessions) {
    SCOPED_TRACE(terminal);
    ExpectKeysAtEveryCut(session.first, session.second);
  }
}

TEST(KeyDecoder, LoneEscIsEscOnlyOnceTheDelayRunsOut) {
  term::KeyDecoder d;
  std::vector<Event> out;
  Feed(d, E, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  Feed(d, "[", out);  // more of a sequence within the delay
  Feed(d, "A", out);
  EXPECT_EQ(Show(out), Show({N(KeyName::Up)}));

  out.clear();
  Feed(d, E, out);
  d.Timeout(out);  // the delay ran out: the rest is typed after Esc
  Feed(d, "[A", out);
  EXPECT_EQ(Show(out), Show({C(0x1B), C('['), C('A')}));
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, ResetDropsHeldBytes) {
  term::KeyDecoder d;
  std::vector<Event> out;
  Feed(d, E + "[1;", out);
  d.Reset();
  EXPECT_FALSE(d.Pending());
  Feed(d, "5D", out);
  EXPECT_EQ(Show(out), Show({C('5'), C('D')}));
}

TEST(KeyDecoder, AddedSequencesExtendTheBuiltInForms) {
  term::KeyDecoder d;
  EXPECT_TRUE(d.AddSequence(E + "h", N(KeyName::Home)));    // hp terminals' Home
  EXPECT_TRUE(d.AddSequence(E + "xy", N(KeyName::Ins)));    // longer than Alt+x
  EXPECT_TRUE(d.AddSequence(E + "[5~", N(KeyName::End)));   // ties go to the added one
  EXPECT_TRUE(d.AddSequence(E + "[5~", N(KeyName::PgDn)));  // the same bytes again replace
  EXPECT_FALSE(d.AddSequence("\x7f", N(KeyName::Del)));     // single bytes stay as they are
  EXPECT_FALSE(d.AddSequence(E, N(KeyName::Del)));
  EXPECT_FALSE(d.AddSequence("ab", N(KeyName::Del)));

  ExpectKeysAtEveryCut(
      E + "h" + E + "xy" + E + "[5~" + E + "[A" + "\x7f",
      {N(KeyName::Home), N(KeyName::Ins), N(KeyName::PgDn), N(KeyName::Up), C(0x08)}, d);
  ExpectKeysAtEveryCut(E + "xz", {kOther, C('z')}, d);
  ExpectKeysAtEveryCut(E + "x", {kOther}, d);  // waits for y, then is Alt+x
  std::vector<Event> out;
  Feed(d, E + "x", out);
  EXPECT_TRUE(d.Pending());
}

// What is held decides the caller's wait: a lone ESC waits the escape delay, a sequence or a
// string the longer bound, a paste its end marker; cut short, a sequence is dropped whole.
TEST(KeyDecoder, TellsWhatItHoldsAndDropsWhatWasCut) {
  using Holding = term::KeyDecoder::Holding;
  const struct {
    std::string bytes;
    Holding held;
  } cases[] = {
      {"", Holding::Nothing},
      {E, Holding::LoneEsc},
      {E + E, Holding::LoneEsc},
      {E + "[", Holding::Sequence},
      {E + "O", Holding::Sequence},
      {E + "[1;5", Holding::Sequence},
      {E + "]0;t", Holding::Sequence},
      {E + "[200~ab", Holding::Paste},
      {"\xc3", Holding::Sequence},
      {E + "[A", Holding::Nothing},
      {E + "]0;t\x07", Holding::Nothing},
  };
  for (const auto& c : cases) {
    term::KeyDecoder d;
    std::vector<Event> out;
    Feed(d, c.bytes, out);
    EXPECT_EQ(d.Held(), c.held) << Show(c.bytes);
  }
  term::KeyDecoder d;
  std::vector<Event> out;
  Feed(d, E + "[1;", out);
  d.Timeout(out);  // the bound ran out: nothing of it is a key
  Feed(d, "5D", out);
  EXPECT_EQ(Show(out), Show(std::vector<Expected>{C('5'), C('D')}));
}

// The answers to the run's queries come as Reply events in their place among the keys; the
// replies nobody asked for give nothing, and a reply inside a paste is pasted text.
TEST(KeyDecoder, GivesTheAnswersToItsQueriesInOrder) {
  using Kind = term::TerminalReply::Kind;
  term::KeyDecoder d;
  std::vector<Event> out;
  Feed(d, "7" + E + "[?1u" + E + "[>4;2m\n" + E + "[?62;22c" + E + "[?64;1;2c8", out);
  EXPECT_EQ(Show(out),
            Show({C('7'), Reply(Kind::KittyFlags, 1), Reply(Kind::ModifyOtherKeys, 2), C('\n'),
                  Reply(Kind::PrimaryAttributes, 62), Reply(Kind::PrimaryAttributes, 64), C('8')}));
  out.clear();
  Feed(d, E + "[>1;10;0c" + E + "[?1;2$y", out);  // DA2, a mode report: not asked for
  EXPECT_TRUE(out.empty());
  Feed(d, E + "[200~" + E + "[?62c" + E + "[201~", out);
  EXPECT_EQ(Show(out), Show({Paste(E + "[?62c")}));
}

// Each answer says where its first byte stood in all the bytes fed, whatever the pieces:
// the caller tells by it whether the answer began before its query went out.
TEST(KeyDecoder, EachAnswerSaysWhereItBegan) {
  term::KeyDecoder d;
  std::vector<Event> out;
  for (const std::string& piece :
       {"ab" + E, std::string("[?6"), std::string("2c"), "x" + E + "[?1u" + E + "[?62c"}) {
    Feed(d, piece, out);
  }
  d.Reset();  // a reset forgets what is held, not how much came
  Feed(d, E + "[?62c", out);
  std::vector<std::size_t> begins;
  for (const Event& e : out) {
    if (e.kind == Event::Kind::Reply) begins.push_back(e.reply.begins_at);
  }
  EXPECT_EQ(begins, (std::vector<std::size_t>{2, 9, 14, 20}));
}

// No pause ends a paste, however long (the wait runs out between every piece here), and
// neither does a piece that only begins the end marker: its text is typed, never keys, up to
// the marker, and the keys after the marker are keys again.
TEST(KeyDecoder, APasteLastsUntilItsEndMarkerWhateverThePause) {
  using Holding = term::KeyDecoder::Holding;
  for (const auto& pieces : std::vector<std::vector<std::string>>{
           {E + "[200~4F", "\n5E" + E + "[201~x"},
           {E + "[200~4F", "\n", "5E", E + "[201~x"},
           {E + "[200~4F" + E, "[20", "1", "X\n5E" + E + "[201~x"},
           {E + "[200~4F" + E + "[20", "1~x"},
       }) {
    term::KeyDecoder d;
    std::vector<Event> out;
    for (const std::string& piece : pieces) {
      Feed(d, piece, out);
      if (&piece == &pieces.back()) break;
      EXPECT_EQ(d.Held(), Holding::Paste) << Show(piece);
      EXPECT_FALSE(d.Pending()) << "no wait of the caller's ends it";
      d.Timeout(out);
      d.Timeout(out);
    }
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    const std::string pasted = text.substr(6, text.rfind(E + "[201~") - 6);
    EXPECT_EQ(Show(out), Show({Paste(pasted), C('x')})) << Show(text);
    EXPECT_EQ(d.Held(), Holding::Nothing);
  }
}

// A paste longer than any screen needs is typed only in part; the rest is read and dropped,
// never keys, whatever pauses it has, and the keys after it are keys again.
TEST(KeyDecoder, ALongPasteIsBounded) {
  term::KeyDecoder d;
  std::vector<Event> out;
  Feed(d, E + "[200~" + std::string(10000, '7'), out);
  d.Timeout(out);
  Feed(d, "\n\x03" + E + "[A" + std::string(100, '8'), out);
  d.Timeout(out);
  Feed(d, E + "[201~x", out);
  std::size_t pasted = 0;
  ASSERT_FALSE(out.empty());
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    ASSERT_EQ(out[i].kind, Event::Kind::Paste) << Show(out[i]);
    pasted += out[i].text.size();
  }
  EXPECT_EQ(pasted, 4096u);
  EXPECT_EQ(Show(out.back()), Show(Event::OfKey(C('x'))));
}

TEST(TerminfoKeys, NameEveryBoundNavigationKey) {
  std::vector<std::string> names;
  for (const term::TerminfoKey& k : term::TerminfoKeys()) names.push_back(k.capability);
  for (const char* wanted :
       {"kcuu1", "kcud1", "kcub1", "kcuf1", "kLFT5", "kRIT5", "khome", "kend", "kHOM5", "kEND5",
        "kpp", "knp", "kPRV5", "kNXT5", "kich1", "kdch1", "kf1", "kcbt"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

}  // namespace
