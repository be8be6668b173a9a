#include "screens/colors_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screens/colors_screen.h"
#include "support/golden_screen.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace {

using term::Cell;
using term::CellGrid;
using term::Key;

constexpr Key kEsc = Key::Character(0x1B);
constexpr Key kTab = Key::Character(0x09);
constexpr Key kCtrlR = Key::Character(0x12);
constexpr Key kCtrlY = Key::Character(0x19);

// The five pairs as a target might hold them, ten values apart from each other and from the
// program's own colours; the mono bytes show every look of a monochrome display: bright,
// reverse, underline, bright underline, invisible.
colors::ColorsBlock TargetBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x40 + i);
  const std::pair<std::size_t, std::uint8_t> pairs[] = {
      {0, 0x4E},  {1, 0x0F},  {6, 0x3F},  {7, 0x70},  {50, 0x5F},
      {51, 0x01}, {52, 0x2F}, {53, 0x09}, {54, 0x5B}, {55, 0x00}};
  for (const auto& [at, value] : pairs) block[at] = value;
  return block;
}

// The letters of a whole screen: the program's own colours, the target's five pairs in the
// colour mock-up, every other attribute (the chart's cells) as '.'; mono cells: the captions
// in the terminal's own look (07) and the target's five mono bytes.
testsupport::AttrLegend Legend() {
  testsupport::AttrLegend legend;
  for (int attr = 0; attr < 0x80; ++attr) legend[static_cast<std::uint8_t>(attr)] = '.';
  for (const auto& [attr, letter] : {std::pair{0x13, 'f'},
                                     {0x1E, 'y'},
                                     {0x1B, 'c'},
                                     {0x31, 'C'},
                                     {0x08, 's'},
                                     {0x07, 'n'},
                                     {0x0F, 'B'},
                                     {0x70, 'R'},
                                     {0x4E, 'M'},
                                     {0x3F, 'S'},
                                     {0x5F, 'T'},
                                     {0x2F, 'H'},
                                     {0x5B, 'W'}})
    legend[static_cast<std::uint8_t>(attr)] = letter;
  return legend;
}
const testsupport::AttrLegend kMonoLegend{{0x07, '-'}, {0x0F, 'm'}, {0x70, 's'},
                                          {0x01, 't'}, {0x09, 'h'}, {0x00, 'w'}};

// Where the preview's two mock-ups show their main screen text: the first letter of its label.
constexpr int kLabelX = 57, kColorMainY = 2, kMonoMainY = 13;

struct PreviewFixture {
  explicit PreviewFixture(int columns = 80, int rows = 25, bool color = true)
      : display(columns, rows, color), screen(display, keys) {}
  bool Run() {
    if (editor.BuildColorsScreen(screen, "PROG.EXE", buffer) != 0) return false;
    if (!editor.ShowAttributeChart(screen)) return false;
    return editor.RunColorsScreen();
  }
  const CellGrid& Frame(std::size_t n) const { return display.Frames().at(n).grid; }
  std::string Golden(std::size_t n) const {
    const CellGrid& grid = Frame(n);
    return testsupport::GoldenRows(grid, 1, 1, grid.Columns(), grid.Rows(), Legend(), kMonoLegend);
  }

  testsupport::VirtualDisplay display;
  testsupport::ScriptedKeys keys;
  textui::Screen screen;
  colors::ColorsBlock buffer = TargetBlock();
  screens::ColorsEditor editor;
};

// The cells of the windows and their shadows: columns 1 to 53 of rows 1 to 23, as far as the
// grid reaches.
bool InTheWindowsPlace(int x, int y) {
  return x <= 53 && y <= 23;
}
bool InThePreviewsPlace(int x, int y) {
  return x >= screens::ColorsPreview::kLeft && y <= screens::ColorsPreview::kBottom;
}

// At 80x25 the preview stands from column 56 to the right edge in rows 1 to 22: a caption in
// the terminal's own look, then the colour mock-up with each part in its pair's colour byte
// and labelled with its name in the entry window, each label followed by its pair's contrast
// ratio in the terminal's own look (reversed, with "!", under 3:1), then the same in mono
// cells with the mono bytes, where a byte that shows no text is marked. The window of the
// mock-up takes the whole width to hold them. The design's windows, the cursor and every other
// cell are as without it.
TEST(ColorsPreview, StandsBesideTheWindowsInColorThenInMono) {
  PreviewFixture f;
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_FALSE(f.display.Frames().empty());
  EXPECT_EQ(f.Golden(0),
            "                                                        Color                   \n"
            "                                                       -------------------------\n"
            "                                                        Main Screen Text 6.9:1  \n"
            "                                                       MMMMMMMMMMMMMMMMM------MM\n"
            "                                                                                \n"
            "                                                       MMMMMMMMMMMMMMMMMMMMMMMMM\n"
            "   ┌───── Set PROG Colors ─────┐                       ╒═ Window Border 5.0:1 ═╕\n"
            "   ffffffyyyyyyyyyyyyyyyyyffffff                       WWWWWWWWWWWWWWWW------WWW\n"
            "   │                 Color Mono│                       │ Window Text 6.1:1     │\n"
            "   fyyyyyyyyyyyyyyyyccccccyccccfss                     WTTTTTTTTTTTT------TTTTTW\n"
            "   │ Main Screen Text  4E   0F │                       │ Window Highlight!2.9:1│\n"
            "   fyyyyyyyyyyyyyyyyyyyCCyyyyyyfss                     WHHHHHHHHHHHHHHHHHssssssW\n"
            "   │ Status Line       3F   70 │                       │                       │\n"
            "   fycccccccccccyyyyyyyyyyyyyyyfss                     WTTTTTTTTTTTTTTTTTTTTTTTW\n"
            "   │                           │                       ╘═══════════════════════╛\n"
            "   fyyyyyyyyyyyyyyyyyyyyyyyyyyyfss                     WWWWWWWWWWWWWWWWWWWWWWWWW\n"
            "   │ Window Text       5F   01 │                                                \n"
            "   fycccccccccccyyyyyyyyyyyyyyyfss                     MMMMMMMMMMMMMMMMMMMMMMMMM\n"
            "   │ Window Highlight  2F   09 │                                                \n"
            "   fyccccccccccccccccyyyyyyyyyyfss                     MMMMMMMMMMMMMMMMMMMMMMMMM\n"
            "   │ Window Border     5B   00 │                        Status Line!2.7:1       \n"
            "   fycccccccccccccyyyyyyyyyyyyyfss                     SSSSSSSSSSSSssssssSSSSSSS\n"
            "   └<^Enter>Accepts, <ESC>Exits┘                        Mono                    \n"
            "   fcccccccccccccccccccccccccccfss                     -------------------------\n"
            "╒═════════════════════════════════════════════════╕     Main Screen Text        \n"
            "fffffsssssssssssssssssssssssssssssfffffffffffffffff    mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "│ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F │                             \n"
            "f.....................nnnsss..................BBBBfss  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "│ 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F │    ╒═ Window Border!blank ═╕\n"
            "f.........fff.....................ccc......yyy....fss  wwwwwwwwwwwwwwwwsssssswww\n"
            "│ 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F │    │ Window Text           │\n"
            "f.............................................HHHHfss  wtttttttttttttttttttttttw\n"
            "│ 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F │    │ Window Highlight      │\n"
            "f...CCC.......................................SSSSfss  whhhhhhhhhhhhhhhhhhhhhhhw\n"
            "│ 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F │    │                       │\n"
            "f..........................................MMM....fss  wtttttttttttttttttttttttw\n"
            "│ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F │    ╘═══════════════════════╛\n"
            "f.................................WWW.........TTTTfss  wwwwwwwwwwwwwwwwwwwwwwwww\n"
            "│ 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F │                             \n"
            "f.................................................fss  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "│ 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F │                             \n"
            "fRRR..............................................fss  mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "╘═════════════════════════════════════════════════╛     Status Line             \n"
            "fffffffffffffffffffffffffffffffffffffffffffffffffffss  sssssssssssssssssssssssss\n"
            "                                                                                \n"
            "  sssssssssssssssssssssssssssssssssssssssssssssssssss                           \n"
            "                                                                                \n"
            "                                                                                \n"
            "                                                                                \n"
            "                                                                                \n");
  EXPECT_EQ(f.display.Frames().front().cursor,
            (term::CursorState{24, 6, term::CursorShape::Insert}));
}

// A monochrome display shows only the mono mock-up, in the place of the colour one, with its
// marks; the rows below it stay the terminal's own.
TEST(ColorsPreview, OnAMonochromeDisplayOnlyTheMonoMockUpShows) {
  PreviewFixture f(80, 25, /*colour=*/false);
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_FALSE(f.display.Frames().empty());
  EXPECT_EQ(f.Golden(0),
            "                                                        Mono                    \n"
            "                                                       -------------------------\n"
            "                                                        Main Screen Text        \n"
            "                                                       mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "                                                                                \n"
            "                                                       mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "   ┌───── Set PROG Colors ─────┐                       ╒═ Window Border!blank ═╕\n"
            "   nnnnnnRRRRRRRRRRRRRRRRRnnnnnn                       wwwwwwwwwwwwwwwwsssssswww\n"
            "   │                 Color Mono│                       │ Window Text           │\n"
            "   nBBBBBBBBBBBBBBBBBBBBBBBBBBBnBB                     wtttttttttttttttttttttttw\n"
            "   │ Main Screen Text  4E   0F │                       │ Window Highlight      │\n"
            "   nBnnnnnnnnnnnnnnnnBBBBBBBnnBnBB                     whhhhhhhhhhhhhhhhhhhhhhhw\n"
            "   │ Status Line       3F   70 │                       │                       │\n"
            "   nBnnnnnnnnnnnBBBBBBBnnBBBnnBnBB                     wtttttttttttttttttttttttw\n"
            "   │                           │                       ╘═══════════════════════╛\n"
            "   nBBBBBBBBBBBBBBBBBBBBBBBBBBBnBB                     wwwwwwwwwwwwwwwwwwwwwwwww\n"
            "   │ Window Text       5F   01 │                                                \n"
            "   nBnnnnnnnnnnnBBBBBBBnnBBBnnBnBB                     mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "   │ Window Highlight  2F   09 │                                                \n"
            "   nBnnnnnnnnnnnnnnnnBBnnBBBnnBnBB                     mmmmmmmmmmmmmmmmmmmmmmmmm\n"
            "   │ Window Border     5B   00 │                        Status Line             \n"
            "   nBnnnnnnnnnnnnnBBBBBnnBBBnnBnBB                     sssssssssssssssssssssssss\n"
            "   └<^Enter>Accepts, <ESC>Exits┘                                                \n"
            "   nRRRRRRRRRRRRRRRRRRRRRRRRRRRnBB                                              \n"
            "╒═════════════════════════════════════════════════╕                             \n"
            "nnnnnBBBBBBBBBBBBBBBBBBBBBBBBBBBBBnnnnnnnnnnnnnnnnn                             \n"
            "│ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F │                             \n"
            "n.....................nnnsss..................BBBBnBB                           \n"
            "│ 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F │                             \n"
            "n.........fff.....................ccc......yyy....nBB                           \n"
            "│ 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F │                             \n"
            "n.............................................HHHHnBB                           \n"
            "│ 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F │                             \n"
            "n...CCC.......................................SSSSnBB                           \n"
            "│ 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F │                             \n"
            "n..........................................MMM....nBB                           \n"
            "│ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F │                             \n"
            "n.................................WWW.........TTTTnBB                           \n"
            "│ 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F │                             \n"
            "n.................................................nBB                           \n"
            "│ 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F │                             \n"
            "nRRR..............................................nBB                           \n"
            "╘═════════════════════════════════════════════════╛                             \n"
            "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnBB                           \n"
            "                                                                                \n"
            "  BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB                           \n"
            "                                                                                \n"
            "                                                                                \n"
            "                                                                                \n"
            "                                                                                \n");
}

// A field that holds two digits shows in the preview at once, its byte untouched until the
// field is left; one digit, or none, shows the byte. ^R takes the preview back with the
// field, and so does Esc.
TEST(ColorsPreview, FollowsTheTypedDigitsBeforeTheByteChanges) {
  PreviewFixture f;
  std::vector<std::uint8_t> bytes;  // byte 0 of the buffer as each key after the first is read
  const auto note = [&] { bytes.push_back(f.buffer[0]); };
  f.keys.Add(Key::Character('4'));        // insert: 4E becomes 44
  f.keys.Add(kCtrlR, note);               // 4E again
  f.keys.Add(kCtrlY, note);               // blank
  f.keys.Add(Key::Character('7'), note);  // "7 ": one digit
  f.keys.Add(Key::Character('1'), note);  // "71", which leaves the field and stores 71
  f.keys.Add(Key::Character('6'), note);  // field 2, 0F: insert makes it 60 (mono: 60)
  f.keys.Add(kEsc, note);
  EXPECT_FALSE(f.Run());
  ASSERT_EQ(f.display.Frames().size(), 7u);
  const auto color_main = [&](std::size_t frame) {
    return f.Frame(frame).At(kLabelX, kColorMainY);
  };
  const auto mono_main = [&](std::size_t frame) { return f.Frame(frame).At(kLabelX, kMonoMainY); };
  const std::uint8_t shown[] = {0x4E, 0x44, 0x4E, 0x4E, 0x4E, 0x71, 0x71};
  for (std::size_t frame = 0; frame < std::size(shown); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(color_main(frame), (Cell{'M', shown[frame]}));
  }
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x4E, 0x4E, 0x4E, 0x4E, 0x71, 0x71}));
  EXPECT_EQ(mono_main(5), Cell::Mono('M', 0x0F));
  EXPECT_EQ(mono_main(6), Cell::Mono('M', 0x60));
  EXPECT_EQ(f.buffer[1], 0x0F) << "a mono field not left keeps its byte";
  // Esc put field 2's text back, and the preview with it, before it was taken down.
  EXPECT_EQ(f.editor.Preview().Shown()[1], 0x0F);
  EXPECT_EQ(f.editor.Preview().Shown()[0], 0x71);
  EXPECT_FALSE(f.editor.Preview().IsShown());
}

// The text of n cells from column x of row y.
std::string TextAt(const CellGrid& grid, int x, int y, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(grid.At(x + i, y).ch);
  return text;
}

// A note where it stands: its text, in mono cells of one look.
testing::AssertionResult NoteAt(const CellGrid& grid, int x, int y, const std::string& text,
                                std::uint8_t look) {
  if (TextAt(grid, x, y, static_cast<int>(text.size())) != text)
    return testing::AssertionFailure() << "'" << TextAt(grid, x, y, 6) << "' at " << x << "," << y;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    if (grid.At(x + i, y) != Cell::Mono(static_cast<std::uint8_t>(text[i]), look))
      return testing::AssertionFailure() << "look at " << x + i << "," << y;
  }
  return testing::AssertionSuccess();
}

// The notes follow the typing as the parts do: a value typed in full shows its ratio (or its
// mark) at once, half typed the byte's; ^R and Esc take them back with the field.
TEST(ColorsPreview, TheNotesFollowTheTyping) {
  PreviewFixture f;
  // Field 7, Window Highlight's colour, 2F: "!2.9:1" after its label at (57, 6).
  constexpr int kNoteX = 57 + 17, kHighlightY = 6;
  // Field 10, Window Border's mono, 00: "!blank" after its centred title at (58, 15).
  constexpr int kBorderNoteX = 58 + 14, kBorderMonoY = 15;
  for (int tab = 0; tab < 6; ++tab) f.keys.Add(kTab);
  f.keys.Add(Key::Character('1'));  // insert: 12, green on blue
  f.keys.Add(kCtrlR);               // 2F again
  f.keys.AddChars("1F");            // 12, then 1F, white on blue: field 8 is current
  f.keys.Add(kTab);                 // field 9
  f.keys.Add(kTab);                 // field 10
  f.keys.Add(Key::Character('7'));  // insert: 70, reverse
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_EQ(f.display.Frames().size(), 14u);
  const std::pair<std::size_t, std::pair<const char*, std::uint8_t>> highlight[] = {
      {0, {"!2.9:1", 0x70}}, {6, {"!2.9:1", 0x70}}, {7, {" 4.4:1", 0x07}}, {8, {"!2.9:1", 0x70}},
      {9, {" 4.4:1", 0x07}}, {10, {" 12:1", 0x07}}, {13, {" 12:1", 0x07}}};
  for (const auto& [frame, note] : highlight) {
    EXPECT_TRUE(NoteAt(f.Frame(frame), kNoteX, kHighlightY, note.first, note.second)) << frame;
  }
  for (const std::size_t frame : {0u, 12u}) {
    EXPECT_TRUE(NoteAt(f.Frame(frame), kBorderNoteX, kBorderMonoY, "!blank", 0x70)) << frame;
  }
  // 70 shows: the title alone, centred again, and no mark left behind.
  EXPECT_EQ(dos::Cp437ToUtf8(TextAt(f.Frame(13), 56, kBorderMonoY, 25)),
            "╒════ Window Border ════╕");
  for (int x = 56; x <= 80; ++x) {
    const Cell& cell = f.Frame(13).At(x, kBorderMonoY);
    EXPECT_TRUE(cell.mono && cell.attr == 0x70) << x;
  }
  // Esc took field 10's text back, and the preview with it; field 7 was left with 1F.
  EXPECT_EQ(f.editor.Preview().Shown()[55], 0x00);
  EXPECT_EQ(f.editor.Preview().Shown()[52], 0x1F);
}

// From 80 to 200 columns every label is followed by its whole note inside the preview, and
// the windows, their shadows and the two columns right of them are as at 79 columns.
TEST(ColorsPreview, EveryNoteShowsWholeAndTheWindowsStayFrom80To200Columns) {
  struct Expected {
    const char* label;
    int row;  // of the mock-up, from its caption
    std::string note;
  };
  const Expected color[] = {{"Main Screen Text", 1, " 6.9:1"},
                            {"Window Border", 3, " 5.0:1"},
                            {"Window Text", 4, " 6.1:1"},
                            {"Window Highlight", 5, "!2.9:1"},
                            {"Status Line", 10, "!2.7:1"}};
  const Expected mono[] = {{"Window Border", 3, "!blank"}};
  for (const bool is_color : {true, false}) {
    PreviewFixture narrow(79, 25, is_color);
    narrow.keys.Add(kEsc);
    narrow.Run();
    ASSERT_EQ(narrow.display.Frames().size(), 1u);
    for (int columns = 80; columns <= 200; ++columns) {
      SCOPED_TRACE(testing::Message() << columns << (is_color ? "" : " mono"));
      PreviewFixture f(columns, 25, is_color);
      f.keys.Add(kEsc);
      f.Run();
      ASSERT_EQ(f.display.Frames().size(), 1u);
      const CellGrid& grid = f.Frame(0);
      for (int y = 1; y <= 25; ++y)
        for (int x = 1; x < screens::ColorsPreview::kLeft; ++x)
          ASSERT_EQ(grid.At(x, y), narrow.Frame(0).At(x, y)) << x << "," << y;
      const auto check = [&](const Expected& part, int caption_row) {
        const int y = caption_row + part.row;
        const std::string row = TextAt(grid, 1, y, columns);
        const std::size_t at = row.find(part.label, screens::ColorsPreview::kLeft - 1);
        ASSERT_NE(at, std::string::npos) << part.label << " in row " << y;
        const int x = static_cast<int>(at + std::string(part.label).size()) + 1;
        EXPECT_TRUE(NoteAt(grid, x, y, part.note, part.note[0] == '!' ? 0x70 : 0x07)) << part.label;
      };
      if (is_color)
        for (const Expected& part : color) check(part, 1);
      for (const Expected& part : mono) check(part, is_color ? 12 : 1);
    }
  }
}

// Below 80 columns there is no preview: every cell right of the windows stays the
// terminal's own. The windows are the same cell for cell at every size, with the preview
// or without it, and taking the screen down gives everything back.
TEST(ColorsPreview, IsNotThereBelowEightyColumnsAndTheWindowsNeverChange) {
  for (const bool color : {true, false}) {
    PreviewFixture smallest(51, 22, color);
    smallest.keys.Add(kEsc);
    smallest.Run();
    ASSERT_EQ(smallest.display.Frames().size(), 1u);
    // The mono mock-up alone takes the colour one's rows.
    const int preview_bottom = color ? 22 : 11;
    for (const auto& [columns, rows] :
         {std::pair{79, 25}, {79, 40}, {80, 22}, {80, 25}, {100, 30}}) {
      SCOPED_TRACE(testing::Message() << columns << "x" << rows << (color ? "" : " mono"));
      PreviewFixture f(columns, rows, color);
      f.keys.Add(kEsc);
      f.Run();
      ASSERT_EQ(f.display.Frames().size(), 1u);
      const CellGrid& first = f.Frame(0);
      for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= columns; ++x) {
          const Cell& cell = first.At(x, y);
          if (InTheWindowsPlace(x, y)) {
            if (x <= 51 && y <= 22) {
              ASSERT_EQ(cell, smallest.Frame(0).At(x, y)) << x << "," << y;
            }
          } else if (columns >= 80 && x >= screens::ColorsPreview::kLeft && y <= preview_bottom) {
            ASSERT_FALSE(cell.terminal_default) << x << "," << y;
          } else {
            ASSERT_EQ(cell, Cell::TerminalDefault()) << x << "," << y;
          }
        }
      }
      EXPECT_EQ(f.display.Visible(), CellGrid(columns, rows));
    }
  }
}

// A resize across 80 columns shows the preview and takes it down again, in the middle of an
// edit: nothing else changes, not the windows, the cursor or the field being typed in, and
// the preview shows the text typed before it appeared. A wider display lays it out again to
// its new right edge.
TEST(ColorsPreview, AResizeAcrossEightyColumnsShowsAndHidesIt) {
  PreviewFixture f(79, 25);
  f.keys.Add(Key::Character('4'));  // 44, still in the field
  f.keys.AddResize([&] { f.display.Resize(80, 25); });
  f.keys.AddResize([&] { f.display.Resize(100, 30); });
  f.keys.AddResize([&] { f.display.Resize(79, 25); });
  f.keys.Add(Key::Character('0'));  // 40: the field is left with it
  f.keys.Add(kEsc);
  EXPECT_FALSE(f.Run());
  ASSERT_EQ(f.display.Frames().size(), 6u);
  const auto& frames = f.display.Frames();
  const CellGrid& typed = frames[1].grid;  // 79x25, without the preview
  const auto same_but_preview = [&](const CellGrid& grid, int preview_right) {
    for (int y = 1; y <= grid.Rows(); ++y) {
      for (int x = 1; x <= grid.Columns(); ++x) {
        const bool preview = x <= preview_right && InThePreviewsPlace(x, y);
        const Cell& before = typed.Contains(x, y) ? typed.At(x, y) : Cell::TerminalDefault();
        if (preview ? grid.At(x, y).terminal_default : grid.At(x, y) != before) {
          return testing::AssertionFailure() << x << "," << y;
        }
      }
    }
    return testing::AssertionSuccess();
  };
  EXPECT_TRUE(same_but_preview(frames[2].grid, 80));
  EXPECT_EQ(frames[2].grid.At(kLabelX, kColorMainY), (Cell{'M', 0x44}));
  EXPECT_TRUE(same_but_preview(frames[3].grid, 100));
  EXPECT_EQ(frames[3].grid.At(100, kColorMainY).attr, 0x44);
  EXPECT_TRUE(same_but_preview(frames[4].grid, 0));
  for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(frames[n].cursor, frames[1].cursor) << n;
  EXPECT_EQ(f.buffer[0], 0x40);
  EXPECT_EQ(f.screen.Grid(), CellGrid(100, 30)) << "everything taken down gave back its cells";
}

}  // namespace
