#include "textui/field_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_names.h"

namespace {

using testsupport::PrintTo;

using textui::FieldText;

// ---- Field text editing on wider texts ----

struct Edit {
  const char* name;
  const char* text;
  int cursor;
  // A plain function pointer, so the lambdas in the table cannot capture. Any result of the
  // operation is dropped.
  void (*op)(FieldText&);
  const char* after;
  int cursor_after;
};

class FieldTextTest : public ::testing::TestWithParam<Edit> {};

TEST_P(FieldTextTest, Edits) {
  const Edit& e = GetParam();
  FieldText text{std::string(e.text)};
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
  EXPECT_EQ(text.WordLeft(), textui::Edge::PastStart);
  text.SetCursor(4);
  // From inside a word the cursor would first go to its last character, as in
  // WordRightNoWordFollows (0 to 2); here it is already there.
  EXPECT_EQ(text.WordRight(), textui::Edge::PastEnd);  // on the last non-blank
  text.SetCursor(5);
  EXPECT_EQ(text.Right(), textui::Edge::PastEnd);
  EXPECT_EQ(text.Cursor(), 5);
  EXPECT_FALSE(text.Value());  // a blank between digits
  EXPECT_EQ(FieldText{std::string(" 0A ")}.Value(), 0x0Au);
  // All blanks give no value, not zero.
  EXPECT_FALSE(FieldText{std::string("    ")}.Value());
  EXPECT_EQ(FieldText{std::string("  1 ")}.Shown('_'), "__1 ");
  EXPECT_EQ(FieldText::FromValue(10, 2), "0A");
  EXPECT_EQ(FieldText::FromValue(0xFF, 2), "FF");
  // 0x1C needs two digits, so a width of one gives a blank instead of a cut-off "C".
  EXPECT_EQ(FieldText::FromValue(0x1C, 1), " ");
}

}  // namespace
