// The tool built once more with tables of its own (six_pairs.h: the five pairs and a sixth,
// pair 29 "Scroll Bar", a window's text; and a readable ratio of 7:1), and nothing
// else changed: every place that shows the pairs or the threshold follows the tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "colors/contrast.h"
#include "driver/support/cli_fixture.h"
#include "e2e/launch.h"
#include "screens/colors_screen.h"
#include "support/golden_screen.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace {

using term::Key;

constexpr std::size_t kSixth = 29;  // the sixth pair: block bytes 58 and 59
constexpr std::string_view kSixthLabel = "Scroll Bar";

static_assert(colors::kEditedPairs.size() == 6 && colors::kEditedPairs[5].pair == kSixth,
              "the facts tests build with tests/facts/six_pairs.h");
static_assert(colors::kReadableRatio == 7.0, "the facts tests build with a ratio of 7:1");

// A block whose bytes count up from 0x40, but for the pairs' colour bytes, which read well
// (all but the sixth, 0x3F, clear 7:1).
colors::ColorsBlock TargetBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x40 + i);
  for (const colors::EditedPair& edited : colors::kEditedPairs) block[2 * edited.pair] = 0x1F;
  block[2 * kSixth] = 0x3F;
  return block;
}

struct Editor {
  Editor() : display(80, 25, true), screen(display, keys) {}
  bool Run() {
    if (editor.BuildColorsScreen(screen, "C:\\PROG.EXE", buffer) != 0) return false;
    if (!editor.ShowAttributeChart(screen)) return false;
    return editor.RunColorsScreen();
  }
  const term::CellGrid& FirstFrame() const { return display.Frames().front().grid; }

  testsupport::VirtualDisplay display;
  testsupport::ScriptedKeys keys;
  textui::Screen screen;
  colors::ColorsBlock buffer = TargetBlock();
  screens::ColorsEditor editor;
};

// The sixth pair's row follows the window's others, and the window is one row taller: its
// bottom frame line and the shadow under it move down by one.
TEST(SixthPairScreen, HasARowOfItsOwnInATallerWindow) {
  Editor built;
  ASSERT_EQ(built.editor.BuildColorsScreen(built.screen, "C:\\PROG.EXE", built.buffer), 0);
  EXPECT_EQ(built.editor.ColorsScreen().FieldCount(), 12u);
  Editor e;
  e.keys.Add(Key::Character(0x1B));
  EXPECT_FALSE(e.Run());
  ASSERT_FALSE(e.display.Frames().empty());
  // 13 frame, 1E interior and fields, 1B labels and other prompts, 08 shadow, any other
  // attribute (the chart's cells) '.'.
  testsupport::AttrLegend legend;
  for (int attr = 0; attr < 0x100; ++attr) legend[static_cast<std::uint8_t>(attr)] = '.';
  for (const auto& [attr, letter] : {std::pair{0x13, 'f'}, {0x1E, 'y'}, {0x1B, 'c'}, {0x08, 's'}})
    legend[static_cast<std::uint8_t>(attr)] = letter;
  EXPECT_EQ(testsupport::GoldenRows(e.FirstFrame(), 4, 11, 35, 14, legend),
            "│ Window Border     1F   77 │   \n"
            "fycccccccccccccyyyyyyyyyyyyyfss \n"
            "│ Scroll Bar        3F   7B │   \n"
            "fyccccccccccyyyyyyyyyyyyyyyyfss \n"
            "└<^Enter>Accepts, <ESC>Exits┘═══\n"
            "fcccccccccccccccccccccccccccfssf\n"
            "0 01 02 03 04 05 06 07 08 09 0A \n"
            "..sssssssssssssssssssssssssssss.\n");
}

// Its fields are the last two, and they edit its bytes.
TEST(SixthPairScreen, ItsFieldsEditItsBytes) {
  Editor e;
  // Ctrl+PgDn: the last field, the sixth's mono byte; Shift+Tab back to its colour byte.
  e.keys.Add(Key::Named(term::KeyName::CtrlPgDn));
  e.keys.AddChars("0E");
  e.keys.Add(Key::Named(term::KeyName::ShiftTab));
  e.keys.Add(Key::Named(term::KeyName::ShiftTab));
  e.keys.AddChars("4F");
  e.keys.Add(Key::Character(0x0A));
  EXPECT_TRUE(e.Run());
  colors::ColorsBlock want = TargetBlock();
  want[2 * kSixth] = 0x4F;
  want[2 * kSixth + 1] = 0x0E;
  EXPECT_EQ(e.buffer, want);
}

// The preview's colour mock-up shows the sixth pair's label on a window line of its own, in
// its colour byte, with its ratio after it; the mono mock-up in its mono byte.
TEST(SixthPairPreview, ShowsItsLineInItsBytesWithItsNote) {
  Editor e;
  e.keys.Add(Key::Character(0x1B));
  e.Run();
  const term::CellGrid& grid = e.FirstFrame();
  std::vector<int> rows;
  for (int y = 1; y <= 25; ++y) {
    std::string text;
    for (int x = 56; x <= 80; ++x) text += static_cast<char>(grid.At(x, y).ch);
    const std::size_t at = text.find(kSixthLabel);
    if (at == std::string::npos) continue;
    rows.push_back(y);
    const int x = 56 + static_cast<int>(at);
    const bool mono = rows.size() == 2;
    EXPECT_EQ(grid.At(x, y).attr, TargetBlock()[2 * kSixth + (mono ? 1 : 0)]) << "row " << y;
    if (!mono) {
      EXPECT_EQ(text.substr(at + kSixthLabel.size(), 6), "!2.7:1") << "under 3:1, marked";
    }
  }
  EXPECT_EQ(rows.size(), 2u) << "a line in each mock-up";
}

class SixthPairCli : public testsupport::CliTest {
 protected:
  // A program whose block is TargetBlock(): its bytes.
  std::string Program(const std::string& name) {
    const colors::ColorsBlock block = TargetBlock();
    const std::string content =
        std::string(50, 'x') + Id() + std::string(block.begin(), block.end()) + "tail";
    WriteFile(name, content);
    return content;
  }
  static constexpr std::size_t kBlockAt = 50 + 21;
};

TEST_F(SixthPairCli, ListSetAndCheckTakeIt) {
  std::string content = Program("prog.exe");
  const e2e::ProgramRun list = Run({"--list", "prog"});
  EXPECT_EQ(list.status.code, 0);
  EXPECT_EQ(list.Stdout(),
            "1F 41 Main Screen Text\n1F 47 Status Line\n1F 73 Window Text\n"
            "1F 75 Window Highlight\n1F 77 Window Border\n3F 7B Scroll Bar\n");

  const e2e::ProgramRun set = Run({"--set", "scroll=4E/70", "prog"});
  EXPECT_EQ(set.status.code, 0) << set.Stderr();
  content[kBlockAt + 2 * kSixth] = 0x4E;
  content[kBlockAt + 2 * kSixth + 1] = 0x70;
  EXPECT_EQ(ReadFile("prog.exe"), content);

  // 1F reads at 8.6:1, over the ratio; 4E not.
  const e2e::ProgramRun check = Run({"--check", "prog"});
  EXPECT_EQ(check.status.code, 1);
  EXPECT_EQ(check.Stdout(),
            "4E 70 Scroll Bar: " + colors::RatioText(colors::AttributeContrast(0x4E)) +
                ", under 7.0:1\n");
}

TEST_F(SixthPairCli, HelpSaysHowManyPairsAndTheRatio) {
  const e2e::ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.status.code, 0);
  for (const std::string line : {
           "With a name alone, huepatch shows the six colour pairs of the program's\n",
           "  --list               print the six pairs, one per line: CC MM Label\n",
           "                       7.0:1 (WCAG 2), or a mono byte that shows no text;\n",
           "  --from OTHER         take the six pairs from the program OTHER\n",
           "  Main Screen Text, Status Line, Window Text, Window Highlight, Window Border, "
           "Scroll Bar\n",
       }) {
    EXPECT_NE(help.Stdout().find(line), std::string::npos) << line;
  }
}

// bash offers the sixth label as it offers the others; zsh's list holds it.
TEST_F(SixthPairCli, CompletionOffersIt) {
  const std::string bash_completion = "/usr/share/bash-completion/bash_completion";
  if (!std::filesystem::exists(bash_completion)) GTEST_SKIP() << "bash-completion is missing";
  e2e::Command command;
  command.binary = "/bin/bash";
  command.arguments = {
      "-c", "source " + bash_completion + "; source " HUEPATCH_COMPLETIONS "/huepatch.bash; " +
                "COMP_WORDS=(huepatch --set scr); COMP_CWORD=2; COMP_LINE='huepatch --set scr'; "
                "COMP_POINT=${#COMP_LINE}; _huepatch huepatch scr --set; "
                "printf '%s\\n' \"${COMPREPLY[@]}\""};
  command.dir = dir_.string();
  command.no_terminal = true;
  const e2e::ProgramRun bash = e2e::ProgramRun::ToEnd(command);
  EXPECT_EQ(bash.Stdout(), "Scroll\\ Bar=\n") << bash.Stderr();

  std::ifstream zsh(HUEPATCH_COMPLETIONS "/_huepatch");
  const std::string text{std::istreambuf_iterator<char>(zsh), {}};
  EXPECT_NE(text.find("labels=('Main Screen Text' 'Status Line' 'Window Text' "
                      "'Window Highlight' 'Window Border' 'Scroll Bar')"),
            std::string::npos);
  EXPECT_NE(text.find("--list[print the six pairs of each program]"), std::string::npos);
}

}  // namespace
