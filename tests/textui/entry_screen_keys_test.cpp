/*
 * Tests key translation and field editing directly, with no screen or display behind them. Each
 * half is table-driven: a row is a Binding or an Edit, and the TEST_P body plays it on a fresh
 * EntryKeyTable or FieldText. The key table remembers the first key of a ^K or ^Q pair between
 * calls, so the order of a row's keys matters. Field texts keep their length through every edit in
 * the rows: deleting fills with blanks on the right, and inserting pushes the last character out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_names.h"
#include "textui/entry_keys.h"
#include "textui/field_text.h"

namespace {

using term::Key;
using term::KeyName;
using testsupport::C;
using testsupport::Ctl;
using testsupport::N;
using textui::EntryKeyTable;
using textui::FieldText;

// ---- The key table ----

struct Binding {
  const char* name;
  // Fed in order to one table, so a key's meaning can depend on the key before it.
  std::vector<Key> keys;
  // The first key of a pair has an entry too: Ctrl+K then d expects CmdNone, CmdAccept.
  std::vector<textui::Command> commands;  // one per key
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Binding;
// otherwise failures show the row as raw bytes.
void PrintTo(const Binding& b, std::ostream* os) {
  *os << b.name;
}

class KeyTableTest : public ::testing::TestWithParam<Binding> {};

TEST_P(KeyTableTest, GivesTheCommands) {
  const Binding& b = GetParam();
  // Must stop the test, not just report: the loop indexes commands by key and would read past the
  // end of a shorter list.
  ASSERT_EQ(b.keys.size(), b.commands.size());
  // Shared by the whole row, so leftover state shows up. Ctrl+Q, Up, Up expects CmdNone, CmdNone,
  // CmdUp: the first Up is swallowed but also closes the pair, which frees the second.
  EntryKeyTable table;
  for (std::size_t i = 0; i < b.keys.size(); ++i)
    EXPECT_EQ(table.Translate(b.keys[i]).command, b.commands[i]) << "key " << i;
  // No row may end inside a pair; one ending in a lone Ctrl+K would fail here.
  EXPECT_FALSE(table.Pending());
}

using namespace textui;
using enum textui::Command;
using KN = KeyName;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, KeyTableTest, ::testing::Values(
  Binding{"CtrlEnter", {C('\n')}, {CmdAccept}},
  Binding{"CtrlKCtrlD", {Ctl('K'), Ctl('D')}, {CmdNone, CmdAccept}},
  Binding{"CtrlKd", {Ctl('K'), C('d')}, {CmdNone, CmdAccept}},
  Binding{"CtrlKD", {Ctl('K'), C('D')}, {CmdNone, CmdAccept}},
  Binding{"CtrlKCtrlQ", {Ctl('K'), Ctl('Q')}, {CmdNone, CmdAccept}},
  Binding{"CtrlKq", {Ctl('K'), C('q')}, {CmdNone, CmdAccept}},
  Binding{"Esc", {C('\x1b')}, {CmdQuit}},
  Binding{"Break", {N(KN::Break)}, {CmdQuit}},
  Binding{"Closed", {N(KN::Closed)}, {CmdQuit}},
  Binding{"Enter", {C('\r')}, {CmdEnter}},
  Binding{"Tab", {C('\t')}, {CmdTab}},
  Binding{"ShiftTab", {N(KN::ShiftTab)}, {CmdBackTab}},
  Binding{"Right", {N(KN::Right), Ctl('D')}, {CmdRight, CmdRight}},
  Binding{"Left", {N(KN::Left), Ctl('S')}, {CmdLeft, CmdLeft}},
  Binding{"WordRight", {N(KN::CtrlRight), Ctl('F')}, {CmdWordRight, CmdWordRight}},
  Binding{"WordLeft", {N(KN::CtrlLeft), Ctl('A')}, {CmdWordLeft, CmdWordLeft}},
  Binding{"Down", {N(KN::Down), Ctl('X')}, {CmdDown, CmdDown}},
  Binding{"Up", {N(KN::Up), Ctl('E')}, {CmdUp, CmdUp}},
  Binding{"PgDn", {N(KN::PgDn)}, {CmdPgDn}},
  Binding{"PgUp", {N(KN::PgUp)}, {CmdPgUp}},
  Binding{"LastField", {N(KN::CtrlPgDn), Ctl('Q'), Ctl('C'), Ctl('Q'), C('c')},
          {CmdLastFld, CmdNone, CmdLastFld, CmdNone, CmdLastFld}},
  Binding{"CtrlQBreakIsLastField", {Ctl('Q'), N(KN::Break)}, {CmdNone, CmdLastFld}},
  Binding{"FirstField", {N(KN::CtrlPgUp), Ctl('Q'), Ctl('R'), Ctl('Q'), C('R')},
          {CmdFirstFld, CmdNone, CmdFirstFld, CmdNone, CmdFirstFld}},
  Binding{"Home", {N(KN::Home), Ctl('Q'), C('s')}, {CmdHome, CmdNone, CmdHome}},
  Binding{"End", {N(KN::End), Ctl('Q'), Ctl('D')}, {CmdEnd, CmdNone, CmdEnd}},
  Binding{"Del", {N(KN::Del), Ctl('G')}, {CmdDel, CmdDel}},
  Binding{"Backspace", {C('\b'), C('\x7f')}, {CmdBack, CmdBack}},
  Binding{"CtrlY", {Ctl('Y')}, {CmdDelLine}},
  Binding{"CtrlT", {Ctl('T')}, {CmdDelWord}},
  Binding{"DelEol", {N(KN::CtrlEnd), Ctl('Q'), C('Y')}, {CmdDelEol, CmdNone, CmdDelEol}},
  Binding{"DelBol", {N(KN::CtrlHome)}, {CmdDelBol}},
  Binding{"Ins", {N(KN::Ins), Ctl('V')}, {CmdIns, CmdIns}},
  Binding{"Restore", {Ctl('R'), Ctl('Q'), C('l')}, {CmdRestore, CmdNone, CmdRestore}},
  Binding{"CtrlP", {Ctl('P')}, {CmdCtrlChar}},
  Binding{"F1", {N(KN::F1)}, {CmdHelp}},
  Binding{"SpacePlus", {C(' '), C('+')}, {CmdPlus, CmdPlus}},
  Binding{"Minus", {C('-')}, {CmdMinus}},
  Binding{"Characters", {C('a'), C('7'), C('G'), Ctl('B'), Ctl('Z'), C('\x1c'), C('\x9a')},
          {CmdChar, CmdChar, CmdChar, CmdChar, CmdChar, CmdChar, CmdChar}},
  Binding{"Other", {N(KN::Other)}, {CmdNone}},
  // Sequences that complete nothing are ignored, both keys.
  Binding{"CtrlKx", {Ctl('K'), C('x'), C('x')}, {CmdNone, CmdNone, CmdChar}},
  Binding{"CtrlKEscThenEsc", {Ctl('K'), C('\x1b'), C('\x1b')}, {CmdNone, CmdNone, CmdQuit}},
  Binding{"CtrlKBreak", {Ctl('K'), N(KN::Break)}, {CmdNone, CmdNone}},
  Binding{"CtrlQUp", {Ctl('Q'), N(KN::Up), N(KN::Up)}, {CmdNone, CmdNone, CmdUp}},
  Binding{"CtrlQCtrlK", {Ctl('Q'), Ctl('K'), C('d')}, {CmdNone, CmdNone, CmdChar}},
  Binding{"CtrlQEnter", {Ctl('Q'), C('\r')}, {CmdNone, CmdNone}},
  Binding{"ClosedEndsASequence", {Ctl('K'), N(KN::Closed)}, {CmdNone, CmdQuit}}
));
// clang-format on

TEST(KeyTable, CharacterTravelsWithItsCommand) {
  EntryKeyTable table;
  EXPECT_EQ(table.Translate(C('a')), (KeyCommand{CmdChar, 'a'}));
  // Blank and minus have commands of their own but still carry their character, just as CmdChar
  // does.
  EXPECT_EQ(table.Translate(C(' ')), (KeyCommand{CmdPlus, ' '}));
  EXPECT_EQ(table.Translate(C('-')), (KeyCommand{CmdMinus, '-'}));
  // The comma operator runs Translate before Pending, and the extra parentheses keep the macro
  // from seeing two arguments.
  EXPECT_TRUE((table.Translate(Ctl('K')), table.Pending()));
}

// ---- Field text editing on wider texts ----

struct Edit {
  const char* name;
  const char* text;
  // Counted from 0, as is cursor_after.
  int cursor;
  // A plain function pointer, so the lambdas in the rows cannot capture; arguments such as the
  // typed character are written inside them.
  void (*op)(FieldText&);
  // Includes the filling blanks. Deleting the word at 0 in "AB  C " removes four characters, and
  // four blanks join the remaining "C " to keep six.
  const char* after;
  int cursor_after;
};

void PrintTo(const Edit& e, std::ostream* os) {
  *os << e.name;
}

class FieldTextTest : public ::testing::TestWithParam<Edit> {};

TEST_P(FieldTextTest, Edits) {
  const Edit& e = GetParam();
  FieldText text{std::string(e.text)};
  // Has to precede the operation, which works from the cursor.
  text.SetCursor(e.cursor);
  e.op(text);
  EXPECT_EQ(text.Text(), e.after);
  EXPECT_EQ(text.Cursor(), e.cursor_after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operations, FieldTextTest, ::testing::Values(
  Edit{"DeleteWordTakesTheBlanksBehind", "AB  C ", 0, [](FieldText& t) { t.DeleteWord(); },
       "C     ", 0},
  Edit{"DeleteWordFromInside", "AB  C ", 1, [](FieldText& t) { t.DeleteWord(); }, "AC    ", 1},
  Edit{"DeleteWordOnBlanks", "A   BC", 1, [](FieldText& t) { t.DeleteWord(); }, "ABC   ", 1},
  Edit{"WordRightToNextWord", "AB  CD", 0, [](FieldText& t) { t.WordRight(); }, "AB  CD", 4},
  Edit{"WordRightNoWordFollows", "ABC", 0, [](FieldText& t) { t.WordRight(); }, "ABC", 2},
  Edit{"WordLeftToWordStart", "AB  CD", 5, [](FieldText& t) { t.WordLeft(); }, "AB  CD", 4},
  Edit{"WordLeftOverBlanks", "AB  CD", 4, [](FieldText& t) { t.WordLeft(); }, "AB  CD", 0},
  Edit{"EndBehindLastNonBlank", "AB  C ", 0, [](FieldText& t) { t.End(); }, "AB  C ", 5},
  Edit{"InsertDropsTheLast", "ABCD", 1, [](FieldText& t) { t.Type('e', true); }, "AEBC", 2},
  Edit{"OvertypeReplaces", "ABCD", 1, [](FieldText& t) { t.Type('e', false); }, "AECD", 2},
  Edit{"RefusedChangesNothing", "ABCD", 1, [](FieldText& t) { t.Type('g', true); }, "ABCD", 1},
  Edit{"BackspaceMovesTheRestLeft", "ABCD", 2, [](FieldText& t) { t.Backspace(); }, "ACD ", 1},
  Edit{"DeleteToStart", "ABCD", 2, [](FieldText& t) { t.DeleteToStart(); }, "CD  ", 0},
  Edit{"ClearToEnd", "ABCD", 1, [](FieldText& t) { t.ClearToEnd(); }, "A   ", 1}
));
// clang-format on

TEST(FieldText, EdgesAndValues) {
  FieldText text{std::string("AB  C ")};
  // A move that cannot be made inside the text is reported through the returned Edge; here the
  // cursor is still where construction put it.
  EXPECT_EQ(text.WordLeft(), textui::Edge::PastStart);
  text.SetCursor(4);
  // With no further word, WordRight first goes to the last non-blank, as "ABC" from 0 ends at 2.
  // Only from there does it report the edge, even though a blank still follows at 5.
  EXPECT_EQ(text.WordRight(), textui::Edge::PastEnd);  // on the last non-blank
  text.SetCursor(5);
  EXPECT_EQ(text.Right(), textui::Edge::PastEnd);
  // Reporting the edge must not move the cursor out of the six positions, 0 to 5.
  EXPECT_EQ(text.Cursor(), 5);
  EXPECT_FALSE(text.Value());  // a blank between digits
  // Blanks around the digits are ignored, unlike a blank between them.
  EXPECT_EQ(FieldText{std::string(" 0A ")}.Value(), 0x0Au);
  // An all-blank field has no value, which keeps it distinct from an entered zero.
  EXPECT_FALSE(FieldText{std::string("    ")}.Value());
  // Only the blanks before the first digit become the pad character; the one behind stays a blank.
  EXPECT_EQ(FieldText{std::string("  1 ")}.Shown('_'), "__1 ");
  // Filled with leading zeros to the given number of digits.
  EXPECT_EQ(FieldText::FromValue(10, 2), "0A");
  EXPECT_EQ(FieldText::FromValue(0xFF, 2), "FF");
  // 0x1C needs two digits, so a width of one gives a blank and not a misleading "C" or "1".
  EXPECT_EQ(FieldText::FromValue(0x1C, 1), " ");
}

}  // namespace
