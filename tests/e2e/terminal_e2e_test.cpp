// The terminal layer as a user sees it: the toolkit demo in an 80x25 pseudo-terminal,
// read through libvterm.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <cstdlib>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

const std::string kPrompt = "$ toolkit_demo";

// The demo as the user starts it, under the shell line kPrompt.
Command Demo(std::vector<std::string> env) {
  Command command;
  command.binary = TOOLKIT_DEMO_BINARY;
  command.terminal.env = std::move(env);
  return command;
}

// xterm's reset of the cursor shape (terminfo Se).
const std::string kXtermCursorReset = "\x1b[2 q";

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}
bool Has(const std::string& text, char c) {
  return text.find(c) != std::string::npos;
}

class ToolkitDemo : public EndToEnd {
 protected:
  void StartDemo(std::vector<std::string> env) {
    env.push_back("PATH=/usr/bin:/bin");
    launch_ = Demo(std::move(env));
    Launch();
    // The frame ends by showing the cursor, which the take-over hid; the terminal's answers
    // to the demo's queries then switch modifyOtherKeys on (libvterm answers no kitty query).
    ASSERT_TRUE(session_.WaitFor([&] {
      return Has(session_.ScreenText(), "Type keys; Enter ends") && session_.CursorVisible() &&
             Has(session_.Output(), "\x1b[>4;1m");
    })) << session_.ScreenText();
  }

  // The terminal as it must be after every end: the screen from before, the cursor shown,
  // the alternate screen left, key modes popped, the settings of the start.
  void ExpectRestored() {
    EXPECT_FALSE(session_.AltScreen());
    EXPECT_TRUE(session_.CursorVisible());
    EXPECT_EQ(session_.RowText(1), kPrompt);
    EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
    const std::string& out = session_.Output();
    const auto pushed = out.find("\x1b[>1u");
    ASSERT_NE(pushed, std::string::npos);
    const auto popped = out.rfind("\x1b[<u");
    ASSERT_NE(popped, std::string::npos);
    EXPECT_GT(popped, pushed);
    if (const auto on = out.rfind("\x1b[>4;1m"); on != std::string::npos) {
      EXPECT_GT(out.rfind("\x1b[>4m"), on) << "modifyOtherKeys off again";
    }
    EXPECT_NE(out.find(kXtermCursorReset, out.rfind("\x1b[?25l")), std::string::npos)
        << "the terminal's own cursor shape after the last frame";
    ExpectMouseReportsOff(session_);
  }
};

TEST_F(ToolkitDemo, DrawsUnicodeBoxesInVgaColorsAndGivesTheScreenBack) {
  StartDemo({"TERM=xterm-256color", "LANG=C.UTF-8"});
  // Nothing before the take-over; then the alternate screen.
  EXPECT_TRUE(session_.Output().starts_with("\x1b[?1049h")) << session_.Output().substr(0, 40);
  EXPECT_TRUE(session_.AltScreen());
  EXPECT_FALSE(Has(session_.ScreenText(), kPrompt));

  // The back window (b) in single lines with its header (h) and code page 437 letters as their
  // Unicode glyphs; over it the front window, double lines at top and bottom (the default
  // frame) in its frame colours (f) with its header (H) and interior (i), and its shadow (s),
  // which keeps the characters under it.
  const AttrLegend legend{{0x71, 'b'}, {0x74, 'h'}, {0x1E, 'i'},
                          {0x4F, 'f'}, {0x5F, 'H'}, {0x08, 's'}};
  EXPECT_EQ(GoldenRows(session_, 1, 1, 68, 21, legend),
            "                                                                    \n"
            "                                                                    \n"
            " ┌───────────────────────────── Back ─────────────────────────────┐ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbhhhhhhbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │ Grüße                                                          │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │                                                                │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │                                                                │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │                                                                │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │                ╒═════════════════ Front ═════════════════╕     │ \n"
            " bbbbbbbbbbbbbbbbbffffffffffffffffffHHHHHHHffffffffffffffffffbbbbbb \n"
            " │                │ Type keys; Enter ends                   │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                │                                         │     │ \n"
            " bbbbbbbbbbbbbbbbbfiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiifssbbbb \n"
            " │                ╘═════════════════════════════════════════╛     │ \n"
            " bbbbbbbbbbbbbbbbbfffffffffffffffffffffffffffffffffffffffffffssbbbb \n"
            " │                   under the shadow                             │ \n"
            " bbbbbbbbbbbbbbbbbbbsssssssssssssssssssssssssssssssssssssssssssbbbb \n"
            " │                                                                │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " │                                                                │ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n"
            " └────────────────────────────────────────────────────────────────┘ \n"
            " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \n");

  struct Expected {
    int x, y;
    int fg_index, bg_index;
    std::uint32_t fg_vga, bg_vga;
  };
  const Expected colors[] = {
      {30, 12, 227, 19, 0xFFFF55, 0x0000AA},  // interior 1E
      {25, 7, 231, 124, 0xFFFFFF, 0xAA0000},  // frame 4F
      {38, 7, 231, 127, 0xFFFFFF, 0xAA00AA},  // header 5F
      {62, 12, 240, 16, 0x555555, 0x000000},  // shadow 08
      {5, 5, 19, 248, 0x0000AA, 0xAAAAAA},    // back interior 71
      {67, 5, 19, 248, 0x0000AA, 0xAAAAAA},   // back frame 71
  };
  for (const Expected& e : colors) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
    const ScreenCell cell = session_.Cell(e.x, e.y);
    EXPECT_EQ(cell.fg.index, e.fg_index);
    EXPECT_EQ(cell.bg.index, e.bg_index);
    EXPECT_TRUE(Near(cell.fg.rgb, e.fg_vga));
    EXPECT_TRUE(Near(cell.bg.rgb, e.bg_vga));
  }
  // The shadow's own attribute (08) in the palette's own indices.
  EXPECT_EQ(session_.Cell(22, 18).fg.index, 240);
  EXPECT_EQ(session_.Cell(22, 18).bg.index, 16);

  session_.Send("\r");
  const ExitStatus status = run_.WaitEnd();
  ASSERT_TRUE(status.ended);
  EXPECT_FALSE(status.signalled);
  EXPECT_EQ(status.code, 0);
  ExpectRestored();
  EXPECT_EQ(session_.RowText(2), "Toolkit demo done");
  EXPECT_EQ(session_.CursorY(), 3);
  EXPECT_EQ(session_.CursorX(), 1);
}

TEST_F(ToolkitDemo, TypingSendsOnlyTheChangeAndCursorShapesDiffer) {
  StartDemo({"TERM=xterm-256color", "LANG=C.UTF-8"});
  EXPECT_TRUE(session_.CursorVisible());
  EXPECT_EQ(session_.CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);  // insert
  const std::size_t before = session_.Output().size();
  session_.Send("x");
  ASSERT_TRUE(session_.WaitFor([&] { return session_.Cell(21, 10).glyph == U'x'; }));
  session_.Pump(50ms);
  const std::string sent = session_.Output().substr(before);
  // Written where the cursor stands, the cell moves it on as typing does: nothing hides it.
  EXPECT_EQ(sent.find("\x1b[?25l"), std::string::npos) << sent;
  EXPECT_TRUE(session_.CursorVisible());
  EXPECT_TRUE(sent.ends_with("x") && sent.size() < 24u) << "only the typed cell: " << sent;
  EXPECT_EQ(session_.CursorX(), 22);
  EXPECT_EQ(session_.CursorY(), 10);

  session_.Send("\x1b[2~");  // Ins
  ASSERT_TRUE(
      session_.WaitFor([&] { return session_.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  session_.Send("\x1b");
  ASSERT_EQ(run_.WaitEnd().code, 0);
  ExpectRestored();
}

TEST_F(ToolkitDemo, ResizeRepaintsFromTheGrid) {
  StartDemo({"TERM=xterm-256color", "LANG=C.UTF-8"});
  session_.Scribble("\x1b[H\x1b[2J");
  ASSERT_FALSE(Has(session_.ScreenText(), "Front"));
  session_.Signal(SIGWINCH);
  ASSERT_TRUE(session_.WaitForText(" Front "));
  EXPECT_EQ(session_.Cell(19, 7).glyph, U'╒');
  session_.Send("\r");
  EXPECT_EQ(run_.WaitEnd().code, 0);
}

TEST_F(ToolkitDemo, OutsideUtf8BoxesComeFromTheLineDrawingSet) {
  StartDemo({"TERM=xterm-256color", "LANG=C"});
  EXPECT_EQ(session_.Cell(19, 7).glyph, U'┌');  // double lines fall back to single ones
  EXPECT_EQ(session_.Cell(25, 7).glyph, U'─');
  EXPECT_EQ(session_.Cell(19, 12).glyph, U'│');
  EXPECT_TRUE(Has(session_.RowText(3), "Gr??e"));
  session_.Send("\r");
  EXPECT_EQ(run_.WaitEnd().code, 0);
  ExpectRestored();
}

// Terminals without colour, and NO_COLOR: the mono bytes, drawn the monochrome way.
class MonoDemo : public ToolkitDemo, public ::testing::WithParamInterface<const char*> {};

TEST_P(MonoDemo, UsesTheMonoRendering) {
  std::vector<std::string> env = {"LANG=C.UTF-8"};
  const std::string param = GetParam();
  if (param == "NO_COLOR=1") {
    env.push_back("TERM=xterm-256color");
    env.push_back(param);
  } else {
    env.push_back("TERM=" + param);
  }
  StartDemo(env);
  EXPECT_FALSE(Has(session_.Output(), "38;5;")) << "no colours at all";
  // The mono bytes' looks in the terminal's own colours: the back window reverse (R, 70) but
  // for the text written in a colour of its own, the front frame and header bright (B, 0F)
  // and reverse, its interior plain (07), its text bright, its shadow underlined (U, 01).
  EXPECT_EQ(GoldenRows(session_, 1, 1, 68, 21, {}, {{0x0F, 'B'}, {0x70, 'R'}, {0x01, 'U'}}),
            "                                                                    \n"
            "                                                                    \n"
            " ┌───────────────────────────── Back ─────────────────────────────┐ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │ Grüße                                                          │ \n"
            " RR     RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │                                                                │ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │                                                                │ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │                                                                │ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │                ╒═════════════════ Front ═════════════════╕     │ \n"
            " RRRRRRRRRRRRRRRRRBBBBBBBBBBBBBBBBBBRRRRRRRBBBBBBBBBBBBBBBBBBRRRRRR \n"
            " │                │ Type keys; Enter ends                   │     │ \n"
            " RRRRRRRRRRRRRRRRRB BBBBBBBBBBBBBBBBBBBBB                   BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                │                                         │     │ \n"
            " RRRRRRRRRRRRRRRRRB                                         BUURRRR \n"
            " │                ╘═════════════════════════════════════════╛     │ \n"
            " RRRRRRRRRRRRRRRRRBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBUURRRR \n"
            " │                   under the shadow                             │ \n"
            " RRRRRRRRRRRRRRRRRRRUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUURRRR \n"
            " │                                                                │ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " │                                                                │ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n"
            " └────────────────────────────────────────────────────────────────┘ \n"
            " RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR \n");
  session_.Send("\r");
  EXPECT_EQ(run_.WaitEnd().code, 0);
  EXPECT_FALSE(session_.AltScreen());
  EXPECT_EQ(session_.RowText(1), kPrompt);
  EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonoDemo, ::testing::Values("vt100", "vt220", "NO_COLOR=1"));

// Every other end restores the terminal too: signals that end the run with 128 + N, a crash
// that is raised again, and exit() from inside the screen.
struct EndCase {
  const char* name;
  int signal_number;  // sent while the windows are shown; 0: a key instead
  const char* key;
  bool signalled;
  int code;
};

class DemoEnd : public ToolkitDemo, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DemoEnd, RestoresTheTerminal) {
  const EndCase& c = GetParam();
  StartDemo({"TERM=xterm-256color", "LANG=C.UTF-8"});
  if (c.signal_number != 0) {
    session_.Signal(c.signal_number);
  } else {
    session_.Send(c.key);
  }
  const ExitStatus status = run_.WaitEnd();
  ASSERT_TRUE(status.ended);
  EXPECT_EQ(status.signalled, c.signalled);
  EXPECT_EQ(status.code, c.code);
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(Ends, DemoEnd,
                         ::testing::Values(EndCase{"SIGTERM", SIGTERM, "", false, 143},
                                           EndCase{"SIGHUP", SIGHUP, "", false, 129},
                                           EndCase{"SIGQUIT", SIGQUIT, "", false, 131},
                                           EndCase{"abort", 0, "!", true, SIGABRT},
                                           EndCase{"exit", 0, "#", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal the tool cannot drive: one line naming the cause, exit code 1, nothing drawn.
struct UndrivableCase {
  const char* name;
  const char* term;  // nullptr: TERM unset
  const char* cause;
};

class Undrivable : public ::testing::TestWithParam<UndrivableCase> {};

TEST_P(Undrivable, GivesOneLineAndExitCodeOne) {
  const UndrivableCase& c = GetParam();
  std::vector<std::string> env = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  if (c.term) env.push_back(std::string("TERM=") + c.term);
  const ProgramRun run = ProgramRun::ToEnd(Demo(env), 5s);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 1);
  const std::string& out = run.Output();
  EXPECT_FALSE(Has(out, '\x1b')) << "nothing drawn";
  EXPECT_TRUE(out.ends_with("\r\n"));
  EXPECT_EQ(out.find("\r\n"), out.size() - 2) << "one line: " << out;
  EXPECT_TRUE(Has(out, c.cause)) << out;
  EXPECT_FALSE(run.Session().AltScreen());
}

INSTANTIATE_TEST_SUITE_P(Terms, Undrivable,
                         ::testing::Values(UndrivableCase{"dumb", "dumb", "TERM=dumb"},
                                           UndrivableCase{
                                               "unknown", "no-such-terminal-type",
                                               "no terminfo entry for TERM=no-such-terminal-type"},
                                           UndrivableCase{"unset", nullptr, "TERM is not set"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
