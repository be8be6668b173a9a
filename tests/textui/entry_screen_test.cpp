#include "textui/entry_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "support/key_names.h"
#include "support/scripted_keys.h"
#include "support/tagged_colors.h"
#include "support/test_names.h"
#include "support/virtual_display.h"
#include "textui/screen.h"

namespace {

using testsupport::PrintTo;

using term::Cell;
using term::CursorShape;
using term::Key;
using term::KeyName;
using testsupport::C;
using testsupport::Ctl;
using testsupport::N;
using testsupport::ScriptedKeys;
using testsupport::VirtualDisplay;
using enum textui::Command;
using textui::EntryScreen;
using textui::Screen;

std::array<std::uint8_t, 62> MakeColors() {
  return testsupport::TaggedColors();
}
constexpr std::uint8_t Color(int pair) {
  return testsupport::TaggedColor(pair);
}
constexpr std::uint8_t Mono(int pair) {
  return testsupport::TaggedMono(pair);
}

const Key kEnter = C('\r');
const Key kTab = C('\t');
const Key kEsc = C('\x1b');
const Key kCtrlEnter = C('\n');

// The colors screen's layout: interior (5,5)-(31,11); field n (1-based) at the interior row
// and column below, so at screen column 4 + column and screen row 4 + row.
struct Place {
  int row, column;
};
constexpr std::array<Place, 10> kFields{
    {{2, 20}, {2, 25}, {3, 20}, {3, 25}, {5, 20}, {5, 25}, {6, 20}, {6, 25}, {7, 20}, {7, 25}}};
const std::array<const char*, 10> kPrompts{"Main Screen Text", "", "Status Line",      "",
                                           "Window Text",      "", "Window Highlight", "",
                                           "Window Border",    ""};
constexpr std::array<std::uint8_t, 10> kStartBytes{0x1E, 0x0F, 0x70, 0x07, 0x1E,
                                                   0x07, 0x1F, 0x0F, 0x13, 0x07};
int FieldX(int n) {
  return 4 + kFields[static_cast<std::size_t>(n - 1)].column;
}
int FieldY(int n) {
  return 4 + kFields[static_cast<std::size_t>(n - 1)].row;
}

struct ErrorCall {
  std::uint8_t unit;
  std::uint16_t code;
  std::string message;
  friend bool operator==(const ErrorCall&, const ErrorCall&) = default;
};

struct EntryFixture : ::testing::Test {
  explicit EntryFixture(bool color = true) : display(80, 25, color), screen(display, keys) {
    colors = MakeColors();
    bytes = kStartBytes;
  }

  // The colors screen's build, with its fields bound to bytes.
  void Build() {
    ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B));
    entry.SetWrapMode(textui::WrapMode::WrapAround);
    entry.SetErrorProc(Recorder());
    AddAll();
  }
  void AddAll() {
    entry.AddTextField(" Color", 1, 17, 0x1B, 0x0F);
    entry.AddTextField("Mono", 1, 24, 0x1B, 0x0F);
    entry.SetPadChar('_');
    for (std::size_t i = 0; i < kFields.size(); ++i)
      entry.AddByteField(kPrompts[i], kFields[i].row, 2, "KK", kFields[i].row, kFields[i].column,
                         static_cast<std::uint16_t>(100 + i), 0, 255, bytes[i]);
  }
  // An error procedure that notes every call.
  textui::EntryErrorProc Recorder() {
    return [this](std::uint8_t unit, std::uint16_t& code, std::string_view text) {
      errors.push_back({unit, code, std::string(text)});
    };
  }
  void Run(const std::vector<Key>& script) {
    for (const Key& k : script) keys.Add(k);
    entry.ProcessScreen();
  }
  std::vector<std::uint16_t> ErrorCodes() const {
    std::vector<std::uint16_t> codes;
    for (const ErrorCall& e : errors) codes.push_back(e.code);
    return codes;
  }
  // What the display showed when the screen last waited for a key.
  const VirtualDisplay::Frame& LastFrame() const { return display.Frames().back(); }
  std::string ShownAt(const VirtualDisplay::Frame& frame, int n) const {
    return {static_cast<char>(frame.grid.At(FieldX(n), FieldY(n)).ch),
            static_cast<char>(frame.grid.At(FieldX(n) + 1, FieldY(n)).ch)};
  }

  VirtualDisplay display;
  ScriptedKeys keys;
  Screen screen;
  std::array<std::uint8_t, 62> colors{};
  std::array<std::uint8_t, 10> bytes{};
  EntryScreen entry;
  std::vector<ErrorCall> errors;
};

struct MonoEntryFixture : EntryFixture {
  MonoEntryFixture() : EntryFixture(false) {}
};

// ---- Key scripts ----

// A script runs from field 1 with its cursor on the first digit (1E, insert on); when it
// runs out the keyboard is gone, which ends the screen like Esc.
struct Script {
  Script(const char* script_name, std::vector<Key> script_keys)
      : name(script_name), keys(std::move(script_keys)) {}
  // Current field after the script and the cursor's position in it, from 0.
  Script& In(int f, int c = -1) { return field = f, cursor = c, *this; }
  // The field's two cells while edited.
  Script& Shows(const char* cells) { return shown = cells, *this; }
  Script& Stores(int f, std::uint8_t value) { return stored.push_back({f, value}), *this; }
  Script& Error(std::uint16_t code) { return errors.push_back(code), *this; }
  // The last key ends the screen with the command (else the keyboard running out does).
  Script& EndsBy(textui::Command c) { return command = c, ended_by_last_key = true, *this; }

  const char* name;
  std::vector<Key> keys;
  int field = 0;  // 0: not checked
  int cursor = -1;
  const char* shown = nullptr;
  std::vector<std::pair<int, std::uint8_t>> stored;  // field and the byte it must hold now
  std::vector<std::uint16_t> errors;
  textui::Command command = textui::Command::CmdQuit;
  bool ended_by_last_key = false;
};

class ScriptTest : public EntryFixture, public ::testing::WithParamInterface<Script> {};

TEST_P(ScriptTest, Runs) {
  const Script& s = GetParam();
  Build();
  Run(s.keys);

  EXPECT_EQ(entry.LastCommand(), s.command);
  EXPECT_EQ(ErrorCodes(), s.errors);
  EXPECT_EQ(display.Bells(), 0);  // refusals and field errors make no sound of their own
  EXPECT_EQ(keys.Reads(), s.keys.size() + (s.ended_by_last_key ? 0 : 1));
  auto expected = kStartBytes;
  for (const auto& [n, value] : s.stored) expected[static_cast<std::size_t>(n - 1)] = value;
  EXPECT_EQ(bytes, expected);
  ASSERT_FALSE(display.Frames().empty());
  const VirtualDisplay::Frame& frame = LastFrame();
  if (s.field != 0) {
    EXPECT_EQ(entry.CurrentField() + 1, static_cast<std::size_t>(s.field));
    EXPECT_EQ(frame.cursor.y, FieldY(s.field));
  }
  if (s.cursor >= 0 && s.field != 0) {
    EXPECT_EQ(frame.cursor.x, FieldX(s.field) + s.cursor);
  }
  if (s.shown != nullptr && s.field != 0) {
    EXPECT_EQ(ShownAt(frame, s.field), s.shown);
  }
}

using KN = KeyName;
const Key kIns = N(KN::Ins);

// clang-format off
INSTANTIATE_TEST_SUITE_P(KeyTable, ScriptTest, ::testing::Values(
  // Typing
  Script("LowerCaseShowsUpperInsertShifts", {C('a')}).In(1, 1).Shows("A1"),
  Script("TwoDigitsStoreAndMoveOn", {C('7'), C('0')}).In(2, 0).Shows("0F").Stores(1, 0x70),
  Script("LowerCaseStoredUpper", {C('a'), C('f')}).In(2, 0).Stores(1, 0xAF),
  Script("RefusedCharactersChangeNothing",
         {C('G'), C('x'), C('+'), C('-'), C('\x1c'), C('\x80'), C('z'), Ctl('B'), Ctl('Z'),
          C('\x9a')}).In(1, 0).Shows("1E"),
  Script("SpaceTypesABlank", {C(' ')}).In(1, 1).Shows("_1"),
  Script("SevenEnterInsertStores71", {C('7'), kEnter}).In(2, 0).Stores(1, 0x71),
  Script("SevenEnterOvertypeStores7E", {kIns, C('7'), kEnter}).In(2, 0).Stores(1, 0x7E),
  Script("CtrlVSwitchesToo", {Ctl('V'), C('7'), kEnter}).In(2, 0).Stores(1, 0x7E),
  Script("InsSwitchesBack", {kIns, kIns, C('7'), kEnter}).In(2, 0).Stores(1, 0x71),
  Script("DigitAndBlankStore0A", {kIns, C('A'), C(' ')}).In(2, 0).Stores(1, 0x0A),
  Script("BlankAndDigitStore0A", {kIns, C(' '), C('A')}).In(2, 0).Stores(1, 0x0A),
  // Deleting and restoring
  Script("DelThenTabStores0E", {N(KN::Del), kTab}).In(2, 0).Stores(1, 0x0E),
  Script("CtrlGDeletes", {Ctl('G')}).In(1, 0).Shows("E "),
  Script("BackspaceDeletesLeft", {N(KN::Right), C('\b')}).In(1, 0).Shows("E "),
  Script("CtrlBackspaceDeletesLeft", {N(KN::Right), C('\x7f')}).In(1, 0).Shows("E "),
  Script("BackspaceAtFirstDoesNothing", {C('\b')}).In(1, 0).Shows("1E"),
  Script("CtrlYBlanksWithPad", {N(KN::Right), Ctl('Y')}).In(1, 0).Shows("__"),
  Script("CtrlYThenEnterIsInvalidNumber", {Ctl('Y'), kEnter}).In(1, 0).Shows("__").Error(27001),
  Script("FailedLeaveKeepsTheCursor", {Ctl('Y'), N(KN::Right), kEnter})
      .In(1, 1).Shows("__").Error(27001),
  Script("BlankThenDigitTypedStores05", {Ctl('Y'), N(KN::Right), C('5')}).In(2, 0).Stores(1, 0x05),
  Script("CtrlTDeletesTheWord", {Ctl('T')}).In(1, 0).Shows("__"),
  Script("CtrlTFromTheSecondDigit", {N(KN::Right), Ctl('T')}).In(1, 1).Shows("1 "),
  Script("CtrlEndBlanksToTheEnd", {N(KN::Right), N(KN::CtrlEnd)}).In(1, 1).Shows("1 "),
  Script("CtrlQYBlanksToTheEnd", {Ctl('Q'), C('y')}).In(1, 0).Shows("__"),
  Script("CtrlHomeDeletesLeftOfCursor", {N(KN::Right), N(KN::CtrlHome)}).In(1, 0).Shows("E "),
  Script("CtrlRRestoresTheVisitsText", {C('7'), Ctl('R')}).In(1, 0).Shows("1E"),
  Script("CtrlQLRestoresTheVisitsText", {Ctl('Y'), Ctl('Q'), C('L')}).In(1, 0).Shows("1E"),
  // Positions in the field
  Script("HomeGoesToFirst", {N(KN::Right), N(KN::Home)}).In(1, 0),
  Script("CtrlQSGoesToFirst", {N(KN::Right), Ctl('Q'), Ctl('S')}).In(1, 0),
  Script("EndStopsAtLastPosition", {N(KN::End)}).In(1, 1),
  Script("CtrlQDGoesBehindLastNonBlank", {N(KN::Del), Ctl('Q'), C('d')}).In(1, 1).Shows("E "),
  Script("EndOnBlankFieldIsFirst", {Ctl('Y'), N(KN::Right), N(KN::End)}).In(1, 0),
  Script("CtrlRightToLastPosition", {N(KN::CtrlRight)}).In(1, 1),
  Script("CtrlRightFromLastNonBlankIsNextField", {Ctl('F'), Ctl('F')}).In(2, 0),
  Script("CtrlLeftToWordStart", {N(KN::Right), N(KN::CtrlLeft)}).In(1, 0),
  Script("CtrlLeftFromFirstIsPreviousAtStart", {kTab, Ctl('A')}).In(1, 0),
  Script("CtrlDMovesRight", {Ctl('D')}).In(1, 1),
  // Movement between fields
  Script("LeftOnFirstDigitOf2GoesToSecondDigitOf1", {kTab, N(KN::Left)}).In(1, 1),
  Script("CtrlSLikeLeft", {kTab, Ctl('S')}).In(1, 1),
  Script("RightOnSecondDigitOf2GoesTo3", {kTab, N(KN::Right), Ctl('D')}).In(3, 0),
  Script("EnterOn10GoesTo1", {N(KN::CtrlPgDn), kEnter}).In(1, 0),
  Script("ShiftTabOn1GoesTo10", {N(KN::ShiftTab)}).In(10, 0),
  Script("UpOn1GoesTo9", {N(KN::Up)}).In(9, 0),
  Script("CtrlEOn2GoesTo10", {kTab, Ctl('E')}).In(10, 0),
  Script("DownOn4GoesTo6", {kTab, kTab, kTab, N(KN::Down)}).In(6, 0),
  Script("DownSkipsTheEmptyRow", {kTab, kTab, Ctl('X')}).In(5, 0),
  Script("DownOn10WrapsToTheTopRow", {N(KN::CtrlPgDn), N(KN::Down)}).In(2, 0),
  Script("PgDnOn4GoesTo10", {kTab, kTab, kTab, N(KN::PgDn)}).In(10, 0),
  Script("PgUpOn9GoesTo1", {N(KN::Up), N(KN::PgUp)}).In(1, 0),
  Script("PgUpOnTheTopRowKeepsTheCursor", {N(KN::Right), N(KN::PgUp)}).In(1, 1),
  Script("CtrlPgDnGoesToLast", {N(KN::CtrlPgDn)}).In(10, 0),
  Script("CtrlPgUpGoesToFirst", {kTab, kTab, N(KN::CtrlPgUp)}).In(1, 0),
  Script("CtrlQCGoesToLast", {Ctl('Q'), C('c')}).In(10, 0),
  Script("CtrlQBreakGoesToLast", {Ctl('Q'), N(KN::Break)}).In(10, 0),
  Script("CtrlQRGoesToFirst", {N(KN::Up), Ctl('Q'), Ctl('R')}).In(1, 0),
  Script("MovingStoresTheChange", {C('5'), N(KN::Down)}).In(3, 0).Stores(1, 0x51),
  // Two-key sequences and keys without an entry
  Script("CtrlKXIgnored", {Ctl('K'), C('x'), C('7')}).In(1, 1).Shows("71"),
  Script("CtrlKSevenIgnoresBoth", {Ctl('K'), C('7')}).In(1, 0).Shows("1E"),
  Script("CtrlQEscIgnoresBoth", {Ctl('Q'), kEsc, C('7')}).In(1, 1).Shows("71"),
  Script("CtrlKUpIgnoresBoth", {Ctl('K'), N(KN::Up)}).In(1, 0),
  Script("CtrlQUpIgnoresBothThenUpMoves", {Ctl('Q'), N(KN::Up), N(KN::Up)}).In(9, 0),
  Script("CtrlQEnterIgnoresBoth", {Ctl('Q'), kEnter, C('7')}).In(1, 1).Shows("71"),
  Script("CtrlKBreakIgnoresBoth", {Ctl('K'), N(KN::Break), C('7')}).In(1, 1).Shows("71"),
  Script("CtrlKEscIgnoresBothThenEscQuits", {Ctl('K'), kEsc, kEsc}).In(1).EndsBy(CmdQuit),
  Script("CtrlKAfterCtrlQStartsNothing", {Ctl('Q'), Ctl('K'), C('d')}).In(1, 1).Shows("D1"),
  Script("TheKeyboardGoneInASequenceQuits", {Ctl('K')}).In(1, 0),
  Script("F1DoesNothing", {N(KN::F1), C('7')}).In(1, 1).Shows("71"),
  Script("OtherKeyIgnored", {N(KN::Other)}).In(1, 0).Shows("1E"),
  Script("CtrlPTakesTheNextKeyAsTyped", {Ctl('P'), C('a')}).In(1, 1).Shows("A1"),
  Script("CtrlPEscIsACharacterNotQuit", {Ctl('P'), kEsc, C('7')}).In(1, 1).Shows("71"),
  // Ending
  Script("CtrlKdAccepts", {Ctl('K'), C('d')}).EndsBy(CmdAccept),
  Script("CtrlKDAccepts", {Ctl('K'), C('D')}).EndsBy(CmdAccept),
  Script("CtrlKCtrlDAccepts", {Ctl('K'), Ctl('D')}).EndsBy(CmdAccept),
  Script("CtrlKqAccepts", {Ctl('K'), C('q')}).EndsBy(CmdAccept),
  Script("CtrlKCtrlQAccepts", {Ctl('K'), Ctl('Q')}).EndsBy(CmdAccept),
  Script("CtrlEnterUnchangedAccepts", {kCtrlEnter}).EndsBy(CmdAccept),
  Script("CtrlEnterStoresTheCurrentField", {kTab, C('4'), kCtrlEnter})
      .Stores(2, 0x40).EndsBy(CmdAccept),
  Script("CtrlEnterOnBlankFieldDoesNotEnd", {Ctl('Y'), kCtrlEnter})
      .In(1, 0).Shows("__").Error(27001),
  Script("EscQuits", {C('7'), kEsc}).In(1).EndsBy(CmdQuit),
  Script("BreakQuits", {C('7'), N(KN::Break)}).In(1).EndsBy(CmdQuit),
  Script("EscKeepsAnotherFieldsByte", {C('7'), C('0'), C('5'), kEsc})
      .In(2, 1).Stores(1, 0x70).EndsBy(CmdQuit),
  Script("EscOnABlankFieldQuits", {Ctl('Y'), kEsc}).In(1).EndsBy(CmdQuit)
));
// clang-format on

// The second key of a ^K or ^Q pair counts the same with Ctrl, in lower case and in upper
// case: each pair is run in all three forms.
std::vector<Script> SecondKeyForms() {
  struct Pair {
    char prefix;
    char letter;
    std::vector<Key> before;  // brings the screen where the pair shows its effect
    Script expect;
  };
  // clang-format off
  const Pair pairs[] = {
    {'K', 'D', {}, Script("", {}).EndsBy(CmdAccept)},
    {'K', 'Q', {}, Script("", {}).EndsBy(CmdAccept)},
    {'Q', 'C', {}, Script("", {}).In(10, 0)},
    {'Q', 'R', {N(KN::Up)}, Script("", {}).In(1, 0)},
    {'Q', 'S', {N(KN::Right)}, Script("", {}).In(1, 0)},
    {'Q', 'D', {N(KN::Del)}, Script("", {}).In(1, 1).Shows("E ")},
    {'Q', 'Y', {}, Script("", {}).In(1, 0).Shows("__")},
    {'Q', 'L', {Ctl('Y')}, Script("", {}).In(1, 0).Shows("1E")},
  };
  // clang-format on
  static std::deque<std::string> names;  // the scripts' names must outlive them
  std::vector<Script> scripts;
  for (const Pair& pair : pairs) {
    const Key forms[] = {Ctl(pair.letter), C(static_cast<char>(pair.letter - 'A' + 'a')),
                         C(pair.letter)};
    const char* const form_names[] = {"Ctrl", "Lower", "Upper"};
    for (std::size_t f = 0; f < std::size(forms); ++f) {
      names.push_back(std::string("Ctrl") + pair.prefix + form_names[f] + pair.letter);
      Script script = pair.expect;
      script.name = names.back().c_str();
      script.keys = pair.before;
      script.keys.push_back(Ctl(pair.prefix));
      script.keys.push_back(forms[f]);
      scripts.push_back(std::move(script));
    }
  }
  return scripts;
}

INSTANTIATE_TEST_SUITE_P(SecondKeys, ScriptTest, ::testing::ValuesIn(SecondKeyForms()));

// ---- Ending and the text put back ----

TEST_F(EntryFixture, QuitRedrawsTheFieldFromItsByteAsNotCurrent) {
  Build();
  Run({C('7'), kEsc});
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdQuit);
  EXPECT_EQ(screen.Grid().At(FieldX(1), FieldY(1)), (Cell{'1', Color(9)}));
  EXPECT_EQ(screen.Grid().At(FieldX(1) + 1, FieldY(1)), (Cell{'E', Color(9)}));
  EXPECT_EQ(screen.Grid().At(6, FieldY(1)).attr, Color(6));
  EXPECT_EQ(screen.Cursor().shape, CursorShape::Hidden);
  EXPECT_FALSE(entry.Field(0).Changed());
}

TEST_F(EntryFixture, AcceptLeavesEveryFieldNotCurrentWithItsByte) {
  Build();
  Run({C('5'), kCtrlEnter});
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdAccept);
  EXPECT_TRUE(entry.Field(0).Changed());
  EXPECT_EQ(screen.Grid().At(FieldX(1), FieldY(1)), (Cell{'5', Color(9)}));
  EXPECT_EQ(screen.Grid().At(FieldX(1) + 1, FieldY(1)), (Cell{'1', Color(9)}));
  EXPECT_EQ(screen.Cursor().shape, CursorShape::Hidden);
  EXPECT_EQ(keys.Remaining(), 0u);
}

// Keys typed before the screen could be seen edit and move as typed, but none of them
// accepts: each form of accept among them rings the bell and does nothing, and so does a
// ^K pair either key of which was typed ahead. The same keys typed on the screen accept.
TEST_F(EntryFixture, NoAcceptTypedAheadAccepts) {
  struct AcceptCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<bool> ahead;  // per key
  };
  const AcceptCase cases[] = {
      {"Ctrl+Enter", {kCtrlEnter}, {true}},
      {"^K D", {Ctl('K'), C('D')}, {true, true}},
      {"^K typed ahead, D on the screen", {Ctl('K'), C('d')}, {true, false}},
      {"^K on the screen, ^D typed ahead", {Ctl('K'), Ctl('D')}, {false, true}},
      {"^K ^Q", {Ctl('K'), Ctl('Q')}, {true, true}},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys ahead;
    VirtualDisplay shown(80, 25);
    Screen on(shown, ahead);
    std::array<std::uint8_t, 10> b = kStartBytes;
    EntryScreen e;
    ASSERT_TRUE(e.OpenEntryScreen(on, 5, 5, 31, 11, term::Palette(colors), 0x0B));
    e.AddByteField("", 2, 2, "KK", 2, 20, 0, 0, 255, b[0]);
    e.AddByteField("", 3, 2, "KK", 3, 20, 0, 0, 255, b[1]);
    ahead.AddTypedAhead(C('4'));
    ahead.AddTypedAhead(C('F'));  // fills field 1 and moves on, as typed
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      ahead.AddEvent(term::Event::OfKey(c.keys[i], c.ahead[i]));
    EXPECT_EQ(e.ProcessScreen(), CmdQuit) << "only the end of input ended it";
    EXPECT_EQ(shown.Bells(), 1);
    EXPECT_EQ(b[0], 0x4F);
    EXPECT_EQ(e.CurrentField(), 1u);

    ScriptedKeys typed;
    Screen again(shown, typed);
    EntryScreen e2;
    ASSERT_TRUE(e2.OpenEntryScreen(again, 5, 5, 31, 11, term::Palette(colors), 0x0B));
    e2.AddByteField("", 2, 2, "KK", 2, 20, 0, 0, 255, b[0]);
    for (const Key& k : c.keys) typed.Add(k);
    EXPECT_EQ(e2.ProcessScreen(), CmdAccept);
  }
}

// Pasted text types its hex digits and blanks as typing does (two digits fill a field and
// move on), and nothing in it accepts, quits, moves or becomes the second key of a pair:
// CR, LF, Tab, ESC and the letters of ^K D are text. Keys after the paste work again.
TEST_F(EntryFixture, PastedTextOnlyTypes) {
  Build();
  keys.Add(Ctl('K'));
  keys.AddEvent(
      term::Event::OfPaste("d4f\r\n\t\x1b\x0b"
                           "D 2x-+\x03"
                           "A"));
  keys.Add(kTab);
  keys.Add(kCtrlEnter);
  EXPECT_EQ(entry.ProcessScreen(), CmdAccept);
  // ^K then the paste: "d" is text, not the pair's second key. d4 fills field 1 (insert:
  // D4) and moves on; f, then "D" after the controls, fill field 2 with FD; " 2" fills field
  // 3 (blank and 2 read as 02); x - + are refused, A goes into field 4; Tab leaves it (
  // in insert mode: A0) and Ctrl+Enter accepts.
  auto expected = kStartBytes;
  expected[0] = 0xD4;
  expected[1] = 0xFD;
  expected[2] = 0x02;
  expected[3] = 0xA0;
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(display.Bells(), 0);
}

// F1 hands the current field's help number to the help procedure, which reads the events
// it needs itself; the key that ends the help is its own, and the edit goes on where it
// stood: the field's text, cursor and insert mode as they were. An event the procedure
// gives back is the screen's next.
TEST_F(EntryFixture, F1CallsTheHelpProcedureWithTheFieldsHelpNumber) {
  Build();
  std::vector<std::uint16_t> asked;
  entry.SetHelpProc([&](std::uint16_t help_number) -> std::optional<term::Event> {
    asked.push_back(help_number);
    EXPECT_EQ(screen.NextEvent(), term::Event::OfKey(kEsc)) << "the help's own key";
    return std::nullopt;
  });
  Run({C('7'), N(KeyName::F1), kEsc, C('0'), N(KeyName::Down), N(KeyName::F1), kEsc, kCtrlEnter});
  EXPECT_EQ(asked, (std::vector<std::uint16_t>{100, 103}));  // fields 1 and 4
  EXPECT_EQ(entry.LastCommand(), CmdAccept) << "the Esc that closed the help did not quit";
  EXPECT_EQ(bytes[0], 0x70) << "typing went on across the help";

  entry.SetHelpProc([&](std::uint16_t) -> std::optional<term::Event> {
    return term::Event::Of(term::Event::Kind::End);  // the input went while help showed
  });
  keys.Add(C('5'));
  keys.Add(N(KeyName::F1));
  keys.Add(C('6'), [&] { ADD_FAILURE() << "read after the input had gone"; });
  EXPECT_EQ(entry.ProcessScreen(), CmdQuit);
}

TEST_F(EntryFixture, DelThenTabShowsZeroE) {
  Build();
  Run({N(KeyName::Del), kTab});
  EXPECT_EQ(ShownAt(LastFrame(), 1), "0E");
  EXPECT_EQ(LastFrame().grid.At(FieldX(1), FieldY(1)).attr, Color(9));
}

TEST_F(EntryFixture, InsertModeAndCurrentFieldLastAcrossCalls) {
  Build();
  Run({kTab, kIns, kEsc});
  EXPECT_FALSE(entry.InsertMode());
  Run({C('7'), kEnter, kEsc});  // field 2 again, from its first digit, overtyping
  EXPECT_EQ(bytes[1], 0x7F);
  EXPECT_EQ(entry.CurrentField(), 2u);
}

TEST_F(EntryFixture, ErrorProcedureHearsUnitCodeAndMessage) {
  Build();
  Run({Ctl('Y'), kTab});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (ErrorCall{textui::kEntryScreenUnit, 27001, "Invalid number"}));
}

// The owner hears each field's text as it shows: typed, restored, blanked, left (then from
// its byte) and put back by Esc. The byte changes only as the field is left.
TEST_F(EntryFixture, TheTextHookHearsEveryTextAsItShows) {
  Build();
  struct Heard {
    std::size_t field;
    std::string text;
    std::uint8_t byte;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;
  entry.SetTextHook([&](std::size_t field, const textui::FieldText& text) {
    heard.push_back({field, text.Text(), bytes[field]});
  });
  Run({C('7'), Ctl('R'), Ctl('Y'), C('5'), kTab, C('3'), kEsc});
  // The first draw: every field from its byte, then field 1 entered.
  ASSERT_EQ(heard.size(), 11u + 8u);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(heard[i],
              (Heard{i, textui::FieldText::FromValue(kStartBytes[i], 2), kStartBytes[i]}));
  EXPECT_EQ(heard[10], (Heard{0, "1E", 0x1E}));
  const std::vector<Heard> edits(heard.begin() + 11, heard.end());
  EXPECT_EQ(edits, (std::vector<Heard>{{0, "71", 0x1E},
                                       {0, "1E", 0x1E},
                                       {0, "  ", 0x1E},
                                       {0, "5 ", 0x1E},
                                       {0, "05", 0x05},
                                       {1, "0F", 0x0F},
                                       {1, "30", 0x0F},
                                       {1, "0F", 0x0F}}));
}

// ---- Cursor ----

TEST_F(EntryFixture, CursorShapeFollowsTheModeAndShowsOnlyInTheField) {
  Build();
  Run({kIns, kTab, kIns, kEsc});
  const auto& frames = display.Frames();
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[0].cursor, (term::CursorState{FieldX(1), FieldY(1), CursorShape::Insert}));
  EXPECT_EQ(frames[1].cursor, (term::CursorState{FieldX(1), FieldY(1), CursorShape::Overtype}));
  EXPECT_EQ(frames[2].cursor, (term::CursorState{FieldX(2), FieldY(2), CursorShape::Overtype}));
  EXPECT_EQ(frames[3].cursor, (term::CursorState{FieldX(2), FieldY(2), CursorShape::Insert}));
}

// ---- Colours ----

TEST_F(EntryFixture, PromptsFieldsAndLabelsInTheirPairs) {
  Build();
  Run({});
  const auto& first = display.Frames().front().grid;
  auto attr_at = [&](int col, int row) { return first.At(4 + col, 4 + row).attr; };
  EXPECT_EQ(first.At(6, 6), (Cell{'M', Color(7)}));  // "Main Screen Text" at row 2, col 2
  EXPECT_EQ(attr_at(17, 2), Color(7));               // its last character
  EXPECT_EQ(first.At(6, 7), (Cell{'S', Color(6)}));
  EXPECT_EQ(attr_at(2, 11 - 4), Color(6));
  EXPECT_EQ(first.At(FieldX(1), FieldY(1)), (Cell{'1', Color(10)}));
  EXPECT_EQ(first.At(FieldX(1) + 1, FieldY(1)), (Cell{'E', Color(10)}));
  for (int n = 2; n <= 10; ++n) {
    EXPECT_EQ(first.At(FieldX(n), FieldY(n)).attr, Color(9)) << n;
    EXPECT_EQ(first.At(FieldX(n) + 1, FieldY(n)).attr, Color(9)) << n;
  }
  EXPECT_EQ(first.At(FieldX(3), FieldY(3)).ch, '7');
  EXPECT_EQ(first.At(4 + 17, 5), (Cell{' ', 0x1B}));
  EXPECT_EQ(first.At(4 + 18, 5), (Cell{'C', 0x1B}));
  EXPECT_EQ(first.At(4 + 24, 5), (Cell{'M', 0x1B}));
  EXPECT_EQ(attr_at(1, 4), Color(0));  // the empty row is interior blank
}

TEST_F(EntryFixture, MovingRepaintsPromptsAndFields) {
  Build();
  Run({kTab, kTab});
  const auto& grid = LastFrame().grid;
  EXPECT_EQ(grid.At(6, FieldY(1)).attr, Color(6));
  EXPECT_EQ(grid.At(FieldX(1), FieldY(1)).attr, Color(9));
  EXPECT_EQ(grid.At(FieldX(2), FieldY(2)).attr, Color(9));
  EXPECT_EQ(grid.At(6, FieldY(3)).attr, Color(7));
  EXPECT_EQ(grid.At(FieldX(3), FieldY(3)).attr, Color(10));
}

TEST_F(MonoEntryFixture, MonoTakesTheMonoBytes) {
  Build();
  Run({kTab});
  const auto& first = display.Frames().front().grid;
  EXPECT_EQ(first.At(6, 6).attr, Mono(7));
  EXPECT_EQ(first.At(6, 7).attr, Mono(6));
  EXPECT_EQ(first.At(FieldX(1), FieldY(1)).attr, Mono(10));
  EXPECT_EQ(first.At(FieldX(2), FieldY(2)).attr, Mono(9));
  EXPECT_EQ(first.At(4 + 18, 5).attr, 0x0F);
  const auto& moved = LastFrame().grid;
  EXPECT_EQ(moved.At(6, 6).attr, Mono(6));
  EXPECT_EQ(moved.At(FieldX(2), FieldY(2)).attr, Mono(10));
}

TEST_F(EntryFixture, CtrlPIgnoredWhenPairsOneAndTenLookAlike) {
  colors[2] = colors[20];  // pair 1 colour = pair 10 colour
  Build();
  Run({Ctl('P'), kEsc, C('7'), kEnter});
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdQuit);
  EXPECT_EQ(bytes, kStartBytes);
  EXPECT_EQ(keys.Remaining(), 2u);  // Esc ended the screen
}

TEST_F(MonoEntryFixture, CtrlPGoesByTheMonoBytesOnAMonoScreen) {
  colors[3] = colors[21];  // pair 1 mono = pair 10 mono; the colour bytes still differ
  Build();
  Run({Ctl('P'), kEsc});
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdQuit);
  EXPECT_EQ(keys.Remaining(), 0u);
  EXPECT_EQ(keys.Reads(), 2u);  // Esc was not taken as a character
}

// ---- Other layouts: the column rule, ranges, stopping at the edges ----

struct LayoutFixture : EntryFixture {
  void Open() {
    ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 40, 12, term::Palette(colors), 0x0B));
    entry.SetErrorProc(Recorder());
  }
};

TEST_F(LayoutFixture, RowMovementGoesByTheCursorsColumn) {
  Open();
  entry.AddByteField("", 1, 1, "KK", 1, 5, 0, 0, 255, bytes[0]);
  entry.AddByteField("", 1, 1, "KK", 2, 4, 0, 0, 255, bytes[1]);
  entry.AddByteField("", 1, 1, "KK", 2, 6, 0, 0, 255, bytes[2]);
  entry.AddByteField("", 1, 1, "KK", 3, 15, 0, 0, 255, bytes[3]);
  entry.AddByteField("", 1, 1, "KK", 3, 10, 0, 0, 255, bytes[4]);
  Run({N(KeyName::Down)});
  EXPECT_EQ(entry.CurrentField(), 1u);  // column 5: the field at 4
  Run({N(KeyName::CtrlPgUp), N(KeyName::Right), N(KeyName::Down)});
  EXPECT_EQ(entry.CurrentField(), 2u);  // column 6: the field at 6
  Run({N(KeyName::Down)});
  EXPECT_EQ(entry.CurrentField(), 4u);  // all start right of 6: the row's leftmost
}

TEST_F(LayoutFixture, ChangedOnlyWhenTheVisitChangedTheText) {
  Open();
  entry.AddByteField("", 1, 1, "KK", 1, 5, 0, 0, 255, bytes[0]);
  entry.AddByteField("", 1, 1, "KK", 1, 10, 0, 0, 255, bytes[1]);
  Run({C('1'), C('E'), C('9')});  // retypes 1E, then starts changing field 2
  EXPECT_FALSE(entry.Field(0).Changed());
  EXPECT_FALSE(entry.Field(1).Changed());  // quit puts its text back
  EXPECT_EQ(bytes[1], kStartBytes[1]);
  Run({C('9'), kTab});
  EXPECT_TRUE(entry.Field(1).Changed());
  EXPECT_EQ(bytes[1], 0x90);
}

TEST_F(LayoutFixture, ValueOutOfRangeIsRefusedAndKeepsTheCursor) {
  Open();
  bytes[0] = 0x20;
  entry.AddByteField("", 1, 1, "KK", 1, 5, 0, 0x10, 0x7F, bytes[0]);
  entry.AddByteField("", 1, 1, "KK", 1, 10, 0, 0, 255, bytes[1]);
  Run({C('8'), C('0')});
  EXPECT_EQ(ErrorCodes(), (std::vector<std::uint16_t>{27002}));
  EXPECT_EQ(errors[0].message, "Value not in valid range");
  EXPECT_EQ(entry.CurrentField(), 0u);
  EXPECT_EQ(LastFrame().cursor.x, 4 + 5 + 1);
  EXPECT_EQ(bytes[0], 0x20);
}

TEST_F(LayoutFixture, AcceptChecksEveryFieldFromItsByte) {
  Open();
  bytes[1] = 0x90;  // outside the second field's range
  entry.AddByteField("", 1, 1, "KK", 1, 5, 0, 0, 255, bytes[0]);
  entry.AddByteField("", 1, 1, "KK", 1, 10, 0, 0x10, 0x7F, bytes[1]);
  Run({kCtrlEnter, C('5')});
  EXPECT_EQ(ErrorCodes(), (std::vector<std::uint16_t>{27002}));
  EXPECT_NE(entry.LastCommand(), textui::Command::CmdAccept);
  EXPECT_EQ(entry.CurrentField(), 1u);  // the field in error is current
  EXPECT_EQ(LastFrame().cursor.x, 4 + 10 + 1);
}

TEST_F(LayoutFixture, OneDigitPicture) {
  Open();
  bytes[0] = 0x0C;
  bytes[1] = 0x1C;  // does not fit one digit: shown blank, and out of range
  entry.SetPadChar('.');
  entry.AddByteField("", 1, 1, "K", 1, 5, 0, 0, 255, bytes[0]);
  entry.AddByteField("", 1, 1, "K", 1, 10, 0, 0, 255, bytes[1]);
  Run({C('9'), kCtrlEnter});
  EXPECT_EQ(bytes[0], 0x09);
  EXPECT_EQ(LastFrame().grid.At(4 + 5, 5).ch, '9');
  EXPECT_EQ(LastFrame().grid.At(4 + 10, 5).ch, '.');
  EXPECT_EQ(ErrorCodes(), (std::vector<std::uint16_t>{27001}));  // typing 9 moved on to it
  EXPECT_EQ(bytes[1], 0x1C);
}

TEST_F(LayoutFixture, StopAtEdgesStaysInTheField) {
  Open();
  entry.SetWrapMode(textui::WrapMode::StopAtEdges);
  entry.AddByteField("", 1, 1, "KK", 1, 5, 0, 0, 255, bytes[0]);
  entry.AddByteField("", 1, 1, "KK", 2, 5, 0, 0, 255, bytes[1]);
  Run({N(KeyName::ShiftTab), N(KeyName::Up), N(KeyName::Right), kTab, N(KeyName::Right),
       N(KeyName::Right)});
  EXPECT_EQ(entry.CurrentField(), 1u);
  EXPECT_EQ(LastFrame().cursor.x, 4 + 5 + 1);  // Right from the last position stayed put
  Run({N(KeyName::Down), kEnter});
  EXPECT_EQ(entry.CurrentField(), 1u);
}

TEST_F(LayoutFixture, BadPicturesAddNothing) {
  Open();
  EXPECT_FALSE(entry.AddByteField("", 1, 1, "", 1, 5, 0, 0, 255, bytes[0]));
  EXPECT_FALSE(entry.AddByteField("", 1, 1, "KKK", 1, 5, 0, 0, 255, bytes[0]));
  EXPECT_FALSE(entry.AddByteField("", 1, 1, "X", 1, 5, 0, 0, 255, bytes[0]));
  EXPECT_EQ(entry.FieldCount(), 0u);
  EXPECT_EQ(entry.ScreenStatus(), 0);
  entry.ProcessScreen();
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdError);  // nothing to edit
  EXPECT_EQ(keys.Reads(), 0u);
}

// ---- Opening and running out of memory ----

TEST_F(EntryFixture, OpenStartsFreshAndFailsAsOpenWindow) {
  Build();
  entry.SetPadChar('*');
  entry.SetWrapMode(textui::WrapMode::StopAtEdges);
  Run({kIns, kEsc});
  ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B));
  EXPECT_EQ(entry.FieldCount(), 0u);
  EXPECT_EQ(entry.LabelCount(), 0u);
  EXPECT_EQ(entry.PadChar(), ' ');
  EXPECT_EQ(entry.GetWrapMode(), textui::WrapMode::WrapAround);
  EXPECT_TRUE(entry.InsertMode());
  EXPECT_EQ(entry.ScreenStatus(), 0);
  EXPECT_FALSE(entry.IsShown());

  const dos::InitResult wide =
      entry.OpenEntryScreen(screen, 5, 5, 80, 11, term::Palette(colors), 0x0B);
  EXPECT_FALSE(wide);
  EXPECT_EQ(wide.Status(), dos::kStatusOffScreen);
  screen.LimitAllocations(0);
  const dos::InitResult starved =
      entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B);
  EXPECT_FALSE(starved);
  EXPECT_EQ(starved.Status(), dos::kStatusNoMemory);
}

TEST_F(EntryFixture, OutOfMemoryIsReportedOnceAndStopsTheBuild) {
  ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B));
  const long before = screen.Allocations();
  AddAll();
  const long needed = screen.Allocations() - before;
  ASSERT_EQ(entry.FieldCount(), 10u);
  for (long granted = 0; granted < needed; ++granted) {
    errors.clear();
    keys = ScriptedKeys({kCtrlEnter});
    screen.LimitAllocations(-1);
    ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B));
    entry.SetErrorProc([this](std::uint8_t unit, std::uint16_t& code, std::string_view text) {
      errors.push_back({unit, code, std::string(text)});
      code = 0;  // an error procedure that clears the code does not clear the status
    });
    screen.LimitAllocations(granted);
    AddAll();
    screen.LimitAllocations(-1);
    EXPECT_FALSE(entry.AddByteField("", 8, 1, "KK", 8, 5, 0, 0, 255, bytes[0]));
    EXPECT_FALSE(entry.AddTextField("x", 8, 1, 0x1B, 0x0F));

    ASSERT_EQ(errors.size(), 1u) << granted;
    EXPECT_EQ(errors[0], (ErrorCall{textui::kEntryScreenUnit, 8, "Insufficient memory"}));
    EXPECT_EQ(entry.ScreenStatus(), 8);
    EXPECT_LT(entry.LabelCount() + entry.FieldCount(), 12u);
    const std::size_t frames = display.Frames().size();
    entry.ProcessScreen();
    EXPECT_EQ(entry.LastCommand(), textui::Command::CmdError);
    EXPECT_EQ(keys.Reads(), 0u);
    EXPECT_EQ(display.Frames().size(), frames);  // nothing drawn
    EXPECT_FALSE(entry.IsShown());
  }
}

TEST_F(EntryFixture, FrameErrorsCountWhenTheScreenHasNone) {
  ASSERT_TRUE(entry.OpenEntryScreen(screen, 5, 5, 31, 11, term::Palette(colors), 0x0B));
  entry.SetErrorProc(Recorder());
  EXPECT_TRUE(entry.AddHeader(" Set X Colors ", textui::kHeaderTopCentre, 0x1E, 0x70));
  EXPECT_EQ(entry.ScreenStatus(), 0);
  const dos::InitResult refused = entry.AddHeader("bad position", 4, 0x1E, 0x70);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Status(), 0);
  EXPECT_EQ(entry.ScreenStatus(), 0);  // not a memory failure
  screen.LimitAllocations(0);
  const dos::InitResult shadow = entry.AddShadow(0, 0);
  EXPECT_FALSE(shadow);
  EXPECT_EQ(shadow.Status(), 8);
  EXPECT_EQ(entry.ScreenStatus(), 8);
  EXPECT_FALSE(entry.AddHeader(" Later ", textui::kHeaderBottomCentre, 0x1E, 0x70));
  EXPECT_EQ(entry.ScreenStatus(), 8);  // the first failure stays
  EXPECT_TRUE(errors.empty());         // the frame's errors go to no error procedure
  screen.LimitAllocations(-1);
  EXPECT_TRUE(entry.AddByteField("", 1, 1, "KK", 2, 2, 0, 0, 255, bytes[0]));
  entry.ProcessScreen();
  EXPECT_EQ(entry.LastCommand(), textui::Command::CmdError);
}

}  // namespace
