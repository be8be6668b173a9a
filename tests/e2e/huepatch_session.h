#pragma once
// The one fixture of the end-to-end tests: the real tool run as a user runs it, from a shell
// line in a directory of its own, on a target file made there, its screen read through the
// terminal emulator. A test that needs more runs (several cases, two runs at once) starts
// each as a ProgramRun of its own, from the same launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vterm.h>

#include <string>

#include "e2e/colors_screen.h"
#include "e2e/golden_screen.h"
#include "e2e/launch.h"
#include "e2e/pty_session.h"
#include "e2e/target.h"

namespace e2e {

// The count characters from (x, y) on, as UTF-8.
inline std::string TextAt(const PtySession& session, int x, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Utf8(session.Cell(x + i, y).glyph);
  return text;
}

// Mouse reports were asked for while the screen was up (button presses, SGR form) and are
// off again, every kind of them, before the alternate screen is left.
inline void ExpectMouseReportsOff(const PtySession& session) {
  const std::string& out = session.Output();
  const auto on = out.rfind("\x1b[?1000h\x1b[?1006h");
  const auto off = out.rfind("\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, on);
  EXPECT_LT(off, out.rfind("\x1b[?1049l"));
  EXPECT_EQ(session.MouseMode(), VTERM_PROP_MOUSE_NONE);
}

// After the run the terminal is the shell's again: the alternate screen left, the key modes
// popped after they were pushed and not pushed again (modifyOtherKeys is switched on only
// once the terminal has answered its queries, so a run that ends at once may never have).
inline void ExpectTerminalGivenBack(const PtySession& session) {
  EXPECT_FALSE(session.AltScreen());
  EXPECT_TRUE(session.CursorVisible());
  const std::string& out = session.Output();
  const auto kitty_push = out.rfind("\x1b[>1u"), xterm_on = out.rfind("\x1b[>4;1m");
  const auto kitty_pop = out.rfind("\x1b[<u"), xterm_off = out.rfind("\x1b[>4m");
  ASSERT_NE(kitty_push, std::string::npos);
  ASSERT_NE(kitty_pop, std::string::npos);
  EXPECT_GT(kitty_pop, kitty_push);
  if (xterm_on != std::string::npos) {
    ASSERT_NE(xterm_off, std::string::npos);
    EXPECT_GT(xterm_off, xterm_on);
  }
  const auto paste_on = out.rfind("\x1b[?2004h"), paste_off = out.rfind("\x1b[?2004l");
  ASSERT_NE(paste_on, std::string::npos);
  ASSERT_NE(paste_off, std::string::npos);
  EXPECT_GT(paste_off, paste_on) << "bracketed paste off again";
  const auto left_alternate = out.rfind("\x1b[?1049l");
  ASSERT_NE(left_alternate, std::string::npos);
  EXPECT_LT(kitty_pop, left_alternate) << "popped before leaving the alternate screen";
  ExpectMouseReportsOff(session);
  EXPECT_TRUE(SameSettings(session.Settings(), session.InitialSettings()));
}

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// One run of the tool on target.exe in a fresh directory, called as `huepatch target`; a test
// changes target_ and launch_ before it starts the run.
class EndToEnd : public ::testing::Test {
 protected:
  static constexpr const char* kName = "TARGET.EXE";

  void SetUp() override { ASSERT_TRUE(target_.Ok()); }

  // Starts the tool on the target as it stands and waits for the colors screen.
  void Start() {
    Launch();
    ASSERT_TRUE(run_.WaitForScreen()) << session_.ScreenText();
  }

  // Starts the tool on the target as it stands.
  void Launch() { ASSERT_TRUE(run_.Start(launch_)); }

  // Waits for the end: the run ended, and the shell line stands above it as it was.
  ExitStatus WaitEnd() {
    const ExitStatus status = run_.WaitEnd();
    EXPECT_TRUE(status.ended) << session_.ScreenText();
    EXPECT_EQ(session_.RowText(1), ShellLine(launch_));
    return status;
  }

  // Waits for an end by exit (no signal); the outcome line is the one under the shell line.
  ExitStatus End() {
    const ExitStatus status = WaitEnd();
    EXPECT_FALSE(status.signalled);
    return status;
  }

  // Leaves with Esc: exit code 0, the target as it was, the terminal given back.
  void LeaveWithEsc() {
    session_.Send("\x1b");
    EXPECT_EQ(End().code, 0);
    EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
    ExpectTerminalGivenBack(session_);
  }

  Target target_{TargetKind::Plain, Layout(), "target.exe"};
  Command launch_ = Huepatch(target_.Dir(), "target");
  ProgramRun run_;
  PtySession& session_ = run_.Session();
};

}  // namespace e2e
