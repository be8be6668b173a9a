// The preview beside the colors screen as a user sees it: the tool in a pseudo-terminal read
// through a terminal emulator, in colour and in mono, following what is typed, on terminals
// too narrow for it and resized across 80 columns, with the notes that say whether each pair
// can be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

// The target's five pairs, colour / mono: 4E/0F, 3F/70, 5F/01, 2F/09, 5B/00; the mono bytes
// are the monochrome display's looks: bright, reverse, underline, bright underline, nothing.
// The colour bytes' contrast: 6.9:1, 2.7:1, 6.1:1, 2.9:1, 5.0:1.
colors::ColorsBlock PreviewBlock() {
  colors::ColorsBlock block = FixtureBlock();
  const std::pair<std::size_t, std::uint8_t> pairs[] = {
      {0, 0x4E},  {1, 0x0F},  {6, 0x3F},  {7, 0x70},  {50, 0x5F},
      {51, 0x01}, {52, 0x2F}, {53, 0x09}, {54, 0x5B}, {55, 0x00}};
  for (const auto& [at, value] : pairs) block[at] = value;
  return block;
}

// Where each part of a mock-up shows its label, from the mock-up's main text row (2 for the
// colour one, 13 for the mono one, or 2 for the mono one alone).
struct Part {
  const char* label;
  int x, row;  // row: from the main text row, 0 on
};
constexpr Part kMain{"Main Screen Text", 57, 0}, kStatus{"Status Line", 57, 9},
    kText{"Window Text", 58, 3}, kHighlight{"Window Highlight", 58, 4},
    kBorder{"Window Border", 59, 2};
constexpr int kColorRow = 2, kMonoRow = 13;

// A mono look: the terminal's own colours, and only these attributes.
::testing::AssertionResult HasMonoLook(const ScreenCell& cell, bool bold, bool underline,
                                       bool reverse) {
  if (cell.fg.is_default && cell.bg.is_default && cell.bold == bold &&
      cell.underline == underline && cell.reverse == reverse)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "fg default " << cell.fg.is_default << " bg default " << cell.bg.is_default << " bold "
         << cell.bold << " underline " << cell.underline << " reverse " << cell.reverse;
}

// Every cell right of the windows and their shadows (column 54 on) up to column x2, in rows
// y1 to y2, is blank in the terminal's own colours.
::testing::AssertionResult TerminalsOwnRightOfTheWindows(const PtySession& session, int x2, int y1,
                                                         int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = 54; x <= x2; ++x) {
      const ScreenCell cell = session.Cell(x, y);
      if (cell.glyph != U' ' || !cell.fg.is_default || !cell.bg.is_default || cell.reverse ||
          cell.underline)
        return ::testing::AssertionFailure() << x << "," << y << "\n" << session.ScreenText();
    }
  }
  return ::testing::AssertionSuccess();
}

// A note at 80 columns: where it starts (right after its part's label) and its text.
struct Note {
  int x, row;  // row: from the mock-up's caption row
  const char* text;
};
constexpr Note kMainNote{57 + 16, 1, " 6.9:1"}, kBorderNote{59 + 13, 3, " 5.0:1"},
    kTextNote{58 + 11, 4, " 6.1:1"}, kHighlightNote{58 + 16, 5, "!2.9:1"},
    kStatusNote{57 + 11, 10, "!2.7:1"};
constexpr Note kMonoBorderNote{59 + 13, 3, "!blank"};
constexpr int kColorCaption = 1, kMonoCaption = 12;

// The note's text in the terminal's own colours, reversed where it is marked ("!").
::testing::AssertionResult ShowsNote(const PtySession& session, const Note& note, int caption) {
  const std::string text = note.text;
  const int y = caption + note.row;
  if (TextAt(session, note.x, y, static_cast<int>(text.size())) != text)
    return ::testing::AssertionFailure()
           << "'" << TextAt(session, note.x, y, 6) << "' at " << note.x << "," << y;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    const ScreenCell cell = session.Cell(note.x + i, y);
    if (!cell.fg.is_default || !cell.bg.is_default || cell.reverse != (text[0] == '!'))
      return ::testing::AssertionFailure() << "look at " << note.x + i << "," << y;
  }
  return ::testing::AssertionSuccess();
}

class Preview : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    target_.Write(TargetBytes(Layout(300, 150, PreviewBlock())));
  }

  ScreenCell At(const Part& part, int main_row) const {
    return session_.Cell(part.x, main_row + part.row);
  }
  bool ShowsLabel(const Part& part, int main_row) const {
    return TextAt(session_, part.x, main_row + part.row,
                  static_cast<int>(std::string(part.label).size())) == part.label;
  }
  // Waits for a whole frame (the cursor shows again at its end) with the colour there.
  bool WaitForColor(const Part& part, std::uint8_t attribute) {
    return session_.WaitFor(
        [&] { return HasAttribute(At(part, kColorRow), attribute) && session_.CursorVisible(); });
  }
};

// Each part in its pair's colour byte, labelled with its name in the entry window; below,
// the same in the mono bytes as a monochrome display shows them.
TEST_F(Preview, ShowsEachPairInColorThenInMono) {
  Start();
  // Columns 54-80: the colour mock-up, each part in its pair's colour byte (m main, s status,
  // t window text, h highlight, b border) and labelled with its name in the entry window,
  // its contrast after it (below 3:1 marked, in reverse); below, the mono mock-up in the mono
  // bytes' looks (B bright, R reverse, U underline, V bright underline), where the border's
  // byte shows nothing, marked "!blank". Headers and notes in the terminal's own look.
  const AttrLegend colors{{0x4E, 'm'}, {0x3F, 's'}, {0x5F, 't'}, {0x2F, 'h'}, {0x5B, 'b'}};
  const AttrLegend looks{{0x0F, 'B'}, {0x70, 'R'}, {0x01, 'U'}, {0x09, 'V'}};
  EXPECT_EQ(GoldenRows(session_, 54, 1, 80, 23, colors, looks),
            "   Color                   \n"
            "                           \n"
            "   Main Screen Text 6.9:1  \n"
            "  mmmmmmmmmmmmmmmmm      mm\n"
            "                           \n"
            "  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "  ╒═ Window Border 5.0:1 ═╕\n"
            "  bbbbbbbbbbbbbbbb      bbb\n"
            "  │ Window Text 6.1:1     │\n"
            "  btttttttttttt      tttttb\n"
            "  │ Window Highlight!2.9:1│\n"
            "  bhhhhhhhhhhhhhhhhhRRRRRRb\n"
            "  │                       │\n"
            "  btttttttttttttttttttttttb\n"
            "  ╘═══════════════════════╛\n"
            "  bbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "                           \n"
            "  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "                           \n"
            "  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "   Status Line!2.7:1       \n"
            "  ssssssssssssRRRRRRsssssss\n"
            "   Mono                    \n"
            "                           \n"
            "   Main Screen Text        \n"
            "  BBBBBBBBBBBBBBBBBBBBBBBBB\n"
            "                           \n"
            "  BBBBBBBBBBBBBBBBBBBBBBBBB\n"
            "                  !blank   \n"
            "                  RRRRRR   \n"
            "    Window Text            \n"
            "   UUUUUUUUUUUUUUUUUUUUUUU \n"
            "    Window Highlight       \n"
            "   VVVVVVVVVVVVVVVVVVVVVVV \n"
            "                           \n"
            "   UUUUUUUUUUUUUUUUUUUUUUU \n"
            "                           \n"
            "                           \n"
            "                           \n"
            "  BBBBBBBBBBBBBBBBBBBBBBBBB\n"
            "                           \n"
            "  BBBBBBBBBBBBBBBBBBBBBBBBB\n"
            "   Status Line             \n"
            "  RRRRRRRRRRRRRRRRRRRRRRRRR\n"
            "                           \n"
            "                           \n");
  // The windows as ever, and the cursor in field 1.
  EXPECT_TRUE(HasAttribute(session_.Cell(kFields[0].x, kFields[0].y), 0x31));
  EXPECT_EQ(session_.CursorX(), kFields[0].x);
  LeaveWithEsc();
}

// Two digits in a field show at once, before the field is left and its byte changes; ^R
// takes the preview back with the field. The file is written only as accepted.
TEST_F(Preview, FollowsTheTypedDigits) {
  Start();
  session_.Send("1");  // insert: 4E becomes 14, the cursor on the second digit
  ASSERT_TRUE(WaitForColor(kMain, 0x14)) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "14");
  session_.Send("\x12");  // ^R
  ASSERT_TRUE(WaitForColor(kMain, 0x4E));
  session_.Send("\t7");  // field 2, mono 0F: insert makes it 70, reverse
  ASSERT_TRUE(session_.WaitFor([&] { return At(kMain, kMonoRow).reverse; }))
      << session_.ScreenText();
  EXPECT_TRUE(HasMonoLook(At(kMain, kMonoRow), false, false, true));
  EXPECT_TRUE(HasAttribute(At(kMain, kColorRow), 0x4E)) << "the colour mock-up as it was";
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(1, 0x70));
}

// Esc after digits the preview showed: the screen ends and the file is as it was.
TEST_F(Preview, EscAfterTypedDigitsLeavesTheFile) {
  Start();
  session_.Send("1");
  ASSERT_TRUE(WaitForColor(kMain, 0x14)) << session_.ScreenText();
  LeaveWithEsc();
}

// On a monochrome terminal only the mono mock-up is drawn, in the colour one's place; the
// rows below it are the terminal's own.
class MonoPreview : public Preview, public ::testing::WithParamInterface<const char*> {};

TEST_P(MonoPreview, ShowsOnlyTheMonoMockUp) {
  launch_.terminal.env = {GetParam(), "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  if (std::string(GetParam()) == "TERM=xterm-256color")
    launch_.terminal.env.push_back("NO_COLOR=1");
  Start();
  EXPECT_EQ(TextAt(session_, 56, 1, 5), " Mono");
  EXPECT_TRUE(ShowsLabel(kMain, kColorRow));
  EXPECT_TRUE(HasMonoLook(At(kMain, kColorRow), true, false, false));
  EXPECT_TRUE(HasMonoLook(At(kStatus, kColorRow), false, false, true));
  EXPECT_TRUE(HasMonoLook(At(kText, kColorRow), false, true, false));
  EXPECT_TRUE(TerminalsOwnRightOfTheWindows(session_, 80, 12, 25));
  // No ratios, and the mark of the mono byte that shows nothing.
  EXPECT_EQ(session_.ScreenText().find(":1"), std::string::npos) << session_.ScreenText();
  EXPECT_TRUE(ShowsNote(session_, kMonoBorderNote, kColorCaption)) << session_.ScreenText();
  LeaveWithEsc();
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonoPreview,
                         ::testing::Values("TERM=xterm-256color", "TERM=vt100"),
                         [](const auto& info) {
                           return std::string(info.param) == "TERM=vt100" ? "vt100" : "NO_COLOR";
                         });

// Below 80 columns there is no preview: every cell right of the windows is the terminal's
// own, in colour and in mono.
TEST_F(Preview, IsNotThereBelowEightyColumns) {
  for (const char* no_color : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(no_color);
    ProgramRun run;
    Command command = launch_;
    command.terminal.columns = 79;
    if (*no_color != '\0') command.terminal.env.push_back(no_color);
    ASSERT_TRUE(run.Start(command));
    ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
    EXPECT_TRUE(TerminalsOwnRightOfTheWindows(run.Session(), 79, 1, 25));
    run.Session().Send("\x1b");
    EXPECT_EQ(run.WaitEnd().code, 0);
  }
}

// A resize across 80 columns shows the preview and takes it down again in the middle of an
// edit: the windows, the cursor and the field typed in stay as they were, and the preview
// shows the digits typed before it appeared.
TEST_F(Preview, AResizeShowsAndHidesIt) {
  launch_.terminal.columns = 100, launch_.terminal.rows = 30;
  launch_.terminal.reported_columns = 79, launch_.terminal.reported_rows = 25;
  Start();
  session_.Send("1");  // 14, still in field 1
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  const auto windows = [&] {
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) rows.push_back(TextAt(session_, 1, y, 55));
    return rows;
  };
  const std::vector<std::string> before = windows();
  EXPECT_EQ(session_.RowText(2), "");

  session_.ResizePty(80, 25);
  ASSERT_TRUE(WaitForColor(kMain, 0x14)) << session_.ScreenText();
  EXPECT_EQ(windows(), before);
  EXPECT_TRUE(HasAttribute(session_.Cell(80, kColorRow), 0x14)) << "to the right edge";
  EXPECT_TRUE(TerminalsOwnRightOfTheWindows(session_, 100, 23, 30));
  EXPECT_TRUE(session_.Cell(81, kColorRow).bg.is_default) << "and not past it";
  EXPECT_TRUE(WaitForCursor(session_, kFields[0], 1));

  session_.ResizePty(79, 25);
  ASSERT_TRUE(session_.WaitFor([&] {
    return session_.RowText(2).empty() && session_.CursorVisible();
  })) << session_.ScreenText();
  EXPECT_EQ(windows(), before);
  EXPECT_TRUE(TerminalsOwnRightOfTheWindows(session_, 100, 1, 30));
  EXPECT_TRUE(WaitForCursor(session_, kFields[0], 1));

  session_.Send("0\n");  // 10 leaves field 1; accept
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x10));
  // The alternate screen is cleared before it is left: tmux would otherwise carry the lines
  // drawn wider than the terminal's first size over into the shell's screen.
  EXPECT_NE(session_.Output().find("\x1b[0m\x1b[H\x1b[2J\x1b[?1049l"), std::string::npos);
  ExpectTerminalGivenBack(session_);
}

// Whether each pair can be read: the contrast ratio after each label in the colour mock-up,
// marked under 3:1, and the mark of a mono byte that shows no text, following the typing.
using Readability = Preview;

TEST_F(Readability, EachPartShowsItsRatioAndTheMonoMockUpMarksWhatShowsNothing) {
  Start();
  for (const Note& note : {kMainNote, kBorderNote, kTextNote, kHighlightNote, kStatusNote}) {
    EXPECT_TRUE(ShowsNote(session_, note, kColorCaption)) << session_.ScreenText();
  }
  EXPECT_TRUE(ShowsNote(session_, kMonoBorderNote, kMonoCaption)) << session_.ScreenText();
  // The other mono bytes show text: no mark after their labels.
  EXPECT_EQ(TextAt(session_, kMainNote.x, kMonoCaption + kMainNote.row, 6), std::string(6, ' '));
  EXPECT_EQ(TextAt(session_, kHighlightNote.x, kMonoCaption + kHighlightNote.row, 6),
            std::string(6, ' '));
  // The parts keep their colours around the notes, to the right edge.
  EXPECT_TRUE(HasAttribute(session_.Cell(80, kColorCaption + 1), 0x4E));
  EXPECT_TRUE(HasAttribute(session_.Cell(kHighlightNote.x - 1, kColorCaption + 5), 0x2F));
  LeaveWithEsc();
}

// Typing into Window Highlight's colour field: a value typed in full shows its ratio at once
// (12, then 1F, white on blue, whose shorter figure leaves nothing of the mark behind); 70
// typed into Window Border's mono field takes its mark away, ^R brings it back; Esc leaves
// the file as it was.
TEST_F(Readability, TheNotesFollowTheTyping) {
  Start();
  session_.Send("\t\t\t\t\t\t1");  // field 7, insert: 12, green on blue
  const Note twelve{kHighlightNote.x, kHighlightNote.row, " 4.4:1"};
  ASSERT_TRUE(session_.WaitFor([&] {
    return ShowsNote(session_, twelve, kColorCaption) && session_.CursorVisible();
  })) << session_.ScreenText();
  session_.Send("F");
  const Note white_on_blue{kHighlightNote.x, kHighlightNote.row, " 12:1 "};
  ASSERT_TRUE(session_.WaitFor([&] {
    return TextAt(session_, white_on_blue.x, kColorCaption + white_on_blue.row, 6) ==
               white_on_blue.text &&
           session_.CursorVisible();
  })) << session_.ScreenText();
  EXPECT_FALSE(session_.Cell(white_on_blue.x, kColorCaption + white_on_blue.row).reverse);
  // Field 10, Window Border's mono, 00: typing 7 (insert) makes it 70, and the mark goes.
  session_.Send("\t\t7");
  ASSERT_TRUE(session_.WaitFor([&] {
    return TextAt(session_, kMonoBorderNote.x, kMonoCaption + kMonoBorderNote.row, 6) != "!blank" &&
           session_.CursorVisible();
  })) << session_.ScreenText();
  // 70 shows the title, centred again without a mark.
  EXPECT_EQ(TextAt(session_, 62, kMonoCaption + kMonoBorderNote.row, 13), "Window Border");
  EXPECT_TRUE(session_.Cell(62, kMonoCaption + kMonoBorderNote.row).reverse);
  session_.Send("\x12");  // ^R: 00 again, marked again
  ASSERT_TRUE(session_.WaitFor([&] {
    return ShowsNote(session_, kMonoBorderNote, kMonoCaption) && session_.CursorVisible();
  })) << session_.ScreenText();
  LeaveWithEsc();
}

// On a wide terminal every note shows whole after its label; below 80 columns none does.
TEST_F(Readability, WideAndNarrowTerminals) {
  for (const int columns : {79, 133, 200}) {
    SCOPED_TRACE(columns);
    ProgramRun run;
    Command command = launch_;
    command.terminal.columns = columns;
    ASSERT_TRUE(run.Start(command));
    ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
    const PtySession& session = run.Session();
    const std::string screen = session.ScreenText();
    if (columns < 80) {
      EXPECT_EQ(screen.find(":1"), std::string::npos) << screen;
    } else {
      for (const char* shown :
           {"Main Screen Text 6.9:1", "Window Border 5.0:1", "Window Text 6.1:1",
            "Window Highlight!2.9:1", "Status Line!2.7:1"}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
      }
      // The mono border's label shows nothing; its mark does, where the label ends, as the
      // colour border's ratio does.
      int x = 56;
      while (x < columns &&
             TextAt(session, x, kColorCaption + kBorderNote.row, 13) != "Window Border")
        ++x;
      const int y = kMonoCaption + kMonoBorderNote.row;
      EXPECT_EQ(TextAt(session, x, y, 13 + 6), std::string(13, ' ') + "!blank") << x;
      EXPECT_TRUE(session.Cell(x + 13, y).reverse);
    }
    run.Session().Send("\x1b");
    EXPECT_EQ(run.WaitEnd().code, 0);
  }
}

}  // namespace
}  // namespace e2e
