// Signals at each phase of a run, as a user's terminal sees them: before the screen (the
// target just opened), while the screen reads keys, and while the block is written back.
// Whatever arrives, the terminal is given back as it was and the target is all old or all
// new.
//
// The phases before and after the screen last microseconds; strace stops the run there
// (SIGSTOP injected as it enters a call on the target), the signal is sent to the stopped
// process and SIGCONT lets it go on, so each signal meets its phase for certain.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/huepatch_session.h"
#include "e2e/pty_session.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

constexpr char kFileName[] = "target.exe";
const std::string kNotUpdated = "TARGET.EXE not updated";
const std::string kUpdated = "TARGET.EXE updated successfully";

// What the run ends with and what it leaves on the shell's screen below its command line.
struct Outcome {
  bool signalled = false;
  int code = 0;
  std::vector<std::string> lines;
};

class Signals : public EndToEnd {
 protected:
  // Sanitizer builds: a SIGSEGV sent from outside is no fault to report.
  void SetUp() override {
    EndToEnd::SetUp();
    AddAsanOption(launch_.terminal.env, "handle_segv=0");
  }

  // "7" typed on the first field's first digit (in insert mode: 80 becomes 78).
  Bytes Accepted() const { return target_.With(0, 0x78); }

  // Starts the tool under strace, which stops it with SIGSTOP once it has made its `when`th
  // `call` on the target (1: the first). strace's notes go to its log.
  bool StartTraced(const std::string& call, const std::string& when) {
    launch_.prefix = Strace(StraceLog(), {"-P", kFileName});
    for (const std::string& option : StopAt(call, when)) launch_.prefix.push_back(option);
    return run_.Start(launch_);
  }

  // The tool's pid once strace has seen it stop, else -1.
  pid_t WaitStopped() { return WaitStoppedByStrace(session_, StraceLog(), kStartTimeout); }

  std::string StraceLog() const { return target_.Sub("strace.log"); }

  Outcome End() {
    const ExitStatus status = WaitEnd();
    Outcome outcome{status.signalled, status.code, {}};
    for (int y = 2; y <= 25; ++y) {
      if (std::string row = session_.RowText(y); !row.empty()) outcome.lines.push_back(row);
    }
    return outcome;
  }

  // Sends a signal to the tool stopped by strace and lets it go on, so that the signal meets
  // it where it stopped.
  static void SignalStopped(pid_t pid, int signal_number) {
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
    ::kill(pid, SIGCONT);
  }

  void ExpectEnd(const Outcome& expected) {
    const Outcome outcome = End();
    EXPECT_EQ(outcome.signalled, expected.signalled);
    EXPECT_EQ(outcome.code, expected.code);
    EXPECT_EQ(outcome.lines, expected.lines);
  }

  // The run as a shell's foreground job, "7" typed on the screen, then stopped: SIGUSR1 to
  // job_control stops it as ^Z would (SIGUSR2 continues it as fg does).
  void StartTypeAndStop() {
    launch_.prefix = {JOB_CONTROL_BINARY};
    ASSERT_NO_FATAL_FAILURE(Start());
    session_.Send("7");
    ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
    ::kill(session_.Pid(), SIGUSR1);
    ASSERT_TRUE(session_.WaitForText("[stopped]")) << session_.ScreenText();
  }

  // Continued as fg does: the screen is repainted, the edit kept.
  void ContinueToTheRepaint() {
    ::kill(session_.Pid(), SIGUSR2);
    ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
    ASSERT_TRUE(session_.WaitForText("Window Border")) << "repainted: " << session_.ScreenText();
  }

  // The terminal is the shell's again: settings, main screen, key modes popped, cursor shown.
  void ExpectGivenBack() {
    ExpectTerminalGivenBack(session_);
    EXPECT_TRUE(session_.CursorVisible());
  }
};

// Case names in test names.
template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct SignalCase {
  const char* name;
  int signal_number;  // 0: `key` is typed instead
  Outcome expected;
  const char* key = "";
};

// ---- Before the screen ----------------------------------------------------------------------

class BeforeScreen : public Signals, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(BeforeScreen, EndsAsTheSignalSaysWithTheTargetUntouched) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  const SignalCase& c = GetParam();
  ASSERT_TRUE(StartTraced("openat", "1"));
  SignalStopped(WaitStopped(), c.signal_number);
  ExpectEnd(c.expected);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  if (c.signal_number == SIGINT) {
    // The key the Ctrl+C left behind ended the screen as soon as it showed.
    ExpectGivenBack();
  } else {
    EXPECT_EQ(session_.Output().find('\x1b'), std::string::npos) << "nothing drawn";
    EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, BeforeScreen,
    ::testing::Values(SignalCase{"SIGINT", SIGINT, {false, 255, {kNotUpdated, "^C"}}},
                      SignalCase{"SIGTERM", SIGTERM, {false, 128 + SIGTERM, {}}},
                      SignalCase{"SIGHUP", SIGHUP, {false, 128 + SIGHUP, {}}},
                      SignalCase{"SIGQUIT", SIGQUIT, {false, 128 + SIGQUIT, {}}},
                      SignalCase{"SIGSEGV", SIGSEGV, {true, SIGSEGV, {}}}),
    NameOf<SignalCase>);

// ---- Keys typed before the screen ----------------------------------------------------------

// The terminal as the run keeps it before its screen shows: keys wait as they were typed,
// with no echo, no line editing and no CR/NL translation, and Ctrl+C is still SIGINT.
::testing::AssertionResult KeepsTypedKeys(const termios& settings) {
  if ((settings.c_lflag & (ECHO | ICANON)) != 0 || (settings.c_iflag & (ICRNL | INLCR)) != 0)
    return ::testing::AssertionFailure() << "echo, line editing or CR/NL translation left on";
  if ((settings.c_lflag & ISIG) == 0) return ::testing::AssertionFailure() << "no signal keys";
  return ::testing::AssertionSuccess();
}

class TypedAhead : public Signals {
 protected:
  // Starts the run, stops it at its first read of the target (the search), types `keys`
  // there and lets it go on.
  void TypeDuringTheSearch(std::string_view keys) {
    ASSERT_TRUE(StartTraced("pread64", "1"));
    const pid_t pid = WaitStopped();
    ASSERT_GT(pid, 0) << session_.ScreenText();
    EXPECT_TRUE(KeepsTypedKeys(session_.Settings()));
    session_.Send(keys);
    session_.Pump(50ms);
    ::kill(pid, SIGCONT);
  }
};

// Digits typed during a long search go into the first field, Enter moves on to the next
// field (it never accepts), and nothing is echoed onto the shell's screen.
TEST_F(TypedAhead, KeysTypedDuringTheSearchReachTheScreenAsTyped) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  TypeDuringTheSearch("66\r");
  // Two digits fill field 1 and move on to field 2; Enter moves on to field 3.
  ASSERT_TRUE(WaitForCursor(session_, kFields[2])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "66");
  EXPECT_TRUE(session_.Output().starts_with("\x1b[?1049h"))
      << "nothing before the screen: " << session_.Output().substr(0, 20);
  session_.Send("\x1b");
  ExpectEnd({false, 0, {kNotUpdated}});
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// Ctrl+C typed during the search keeps its meaning: the screen ends at once, "^C", 255.
TEST_F(TypedAhead, CtrlCTypedDuringTheSearchIsABreak) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  TypeDuringTheSearch("\x03");
  ExpectEnd({false, 255, {kNotUpdated, "^C"}});
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// Runs that end before their screen give the terminal back as it was found.
struct EarlyEnd {
  const char* name;
  const char* term;  // nullptr: TERM unset
  bool area;         // false: a target without a configuration area
  int reported_columns;
  std::string line;
  std::string reason = {};  // the line under it, where there is one
};

class EarlyEnds : public TypedAhead, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(EarlyEnds, GiveTheTerminalBackAsItWasFound) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  const EarlyEnd& c = GetParam();
  std::erase_if(launch_.terminal.env, [](const std::string& e) { return e.starts_with("TERM="); });
  if (c.term) launch_.terminal.env.push_back(std::string("TERM=") + c.term);
  launch_.terminal.reported_columns = c.reported_columns;
  if (!c.area) target_.Write(Bytes(500, 'p'));
  TypeDuringTheSearch("5");
  std::vector<std::string> lines = {c.line};
  if (!c.reason.empty()) lines.push_back(c.reason);
  ExpectEnd({false, 1, lines});
  EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
  EXPECT_EQ(session_.LeftInput(), "") << "the key typed for the screen reaches no shell";
  EXPECT_EQ(session_.Output().find('\x1b'), std::string::npos) << "nothing drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EarlyEnds,
    ::testing::Values(EarlyEnd{"NoArea", "xterm-256color", false, 0,
                               "Unable to open TARGET.EXE for configuration",
                               "No configuration area in 500 bytes"},
                      EarlyEnd{"TermUnset", nullptr, true, 0,
                               "Cannot drive the terminal: TERM is not set"},
                      EarlyEnd{"TooSmall", "xterm-256color", true, 50,
                               "Screen too small: HUEPATCH needs at least 51 columns and 22 rows"}),
    NameOf<EarlyEnd>);

// ---- While the screen reads keys ----------------------------------------------------------

class WhileEditing : public Signals, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(WhileEditing, EndsAsTheSignalSaysWithTheTargetUntouched) {
  const SignalCase& c = GetParam();
  Start();
  session_.Send("7");  // a changed field, never written without the accept
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  if (c.signal_number != 0) {
    session_.Signal(c.signal_number);
  } else {
    session_.Send(c.key);
  }
  ExpectEnd(c.expected);
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WhileEditing,
    ::testing::Values(
        // The screen reads keys raw: Ctrl+C typed there is a key of its own, not SIGINT.
        SignalCase{"TypedCtrlC", 0, {false, 0, {kNotUpdated}}, "\x03"},
        SignalCase{"SIGINT", SIGINT, {false, 255, {kNotUpdated, "^C"}}},
        SignalCase{"SIGTERM", SIGTERM, {false, 128 + SIGTERM, {}}},
        SignalCase{"SIGHUP", SIGHUP, {false, 128 + SIGHUP, {}}},
        SignalCase{"SIGQUIT", SIGQUIT, {false, 128 + SIGQUIT, {}}},
        // Signals whose default action would end the run with the terminal still taken.
        SignalCase{"SIGUSR1", SIGUSR1, {false, 128 + SIGUSR1, {}}},
        SignalCase{"SIGALRM", SIGALRM, {false, 128 + SIGALRM, {}}},
        SignalCase{"SIGSEGV", SIGSEGV, {true, SIGSEGV, {}}},
        SignalCase{"SIGABRT", SIGABRT, {true, SIGABRT, {}}}),
    NameOf<SignalCase>);

// ---- While writing back ---------------------------------------------------------------------

class WhileWritingBack : public Signals, public ::testing::WithParamInterface<SignalCase> {};

// Stopped at the fsync: the block is written, the run holds its end signals until the
// outcome line is on the screen.
TEST_P(WhileWritingBack, TheWriteCompletesAndIsReported) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  const SignalCase& c = GetParam();
  ASSERT_TRUE(StartTraced("fsync", "1"));
  ASSERT_TRUE(run_.WaitForScreen()) << session_.ScreenText();
  session_.Send("7\n");  // the first field's first digit, then accept
  SignalStopped(WaitStopped(), c.signal_number);
  ExpectEnd(c.expected);
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), Accepted());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WhileWritingBack,
    ::testing::Values(SignalCase{"SIGINT", SIGINT, {false, 255, {kUpdated, "^C"}}},
                      SignalCase{"SIGTERM", SIGTERM, {false, 128 + SIGTERM, {kUpdated}}},
                      SignalCase{"SIGHUP", SIGHUP, {false, 128 + SIGHUP, {kUpdated}}},
                      SignalCase{"SIGQUIT", SIGQUIT, {false, 128 + SIGQUIT, {kUpdated}}},
                      SignalCase{"SIGUSR2", SIGUSR2, {false, 128 + SIGUSR2, {kUpdated}}},
                      SignalCase{"SIGXCPU", SIGXCPU, {false, 128 + SIGXCPU, {kUpdated}}},
                      // Nothing left to repaint: the screen is gone.
                      SignalCase{"SIGWINCH", SIGWINCH, {false, 0, {kUpdated}}}),
    NameOf<SignalCase>);

// ---- Stop and continue ----------------------------------------------------------------------

// The run as a shell's foreground job: SIGUSR1 to job_control stops it as ^Z would, SIGUSR2
// continues it as fg does.
TEST_F(Signals, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  ASSERT_NO_FATAL_FAILURE(StartTypeAndStop());
  ExpectGivenBack();
  EXPECT_EQ(session_.RowText(1), ShellLine(launch_));

  const std::size_t mark = session_.Output().size();
  ::kill(session_.Pid(), SIGUSR2);
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  EXPECT_TRUE(session_.AltScreen());
  EXPECT_FALSE(SameSettings(session_.Settings(), session_.InitialSettings())) << "raw again";
  const std::string again = session_.Output().substr(mark);
  EXPECT_NE(again.find("\x1b[>1u"), std::string::npos) << "key modes pushed again";
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << "a full repaint";
  EXPECT_TRUE(session_.WaitForText("Window Border")) << session_.ScreenText();
  EXPECT_EQ(session_.Cell(kFields[0].x, kFields[0].y).glyph, U'7') << "the edit kept";
  EXPECT_EQ(session_.Cell(kFields[0].x + 1, kFields[0].y).glyph, U'8');

  session_.Send("\x1b");
  ExpectEnd({false, 0, {"[stopped]", kNotUpdated}});
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// Taken again after a stop, the terminal showed the shell meanwhile: an accept counts only
// once it has answered behind the repaint. ^J typed before that answer (held back) rings the
// bell; the one after it accepts.
TEST_F(Signals, AfterContinuingAnAcceptWaitsForTheAnswerBehindTheRepaint) {
  ASSERT_NO_FATAL_FAILURE(StartTypeAndStop());

  session_.HoldReplies(true);
  ASSERT_NO_FATAL_FAILURE(ContinueToTheRepaint());
  const std::size_t mark = session_.Output().size();
  session_.Send("\n");
  ASSERT_TRUE(session_.WaitFor([&] {
    return session_.Output().find('\a', mark) != std::string::npos;
  })) << "the accept before the answer rings the bell";
  session_.Pump(200ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  session_.HoldReplies(false);
  session_.Pump(200ms);
  session_.Send("\n");
  ExpectEnd({false, 0, {"[stopped]", kUpdated}});
  EXPECT_EQ(ReadFile(target_.Path()), Accepted());
}

// A slow terminal whose answer behind the repaint comes only once the run is stopped again:
// the answer waits in the input (a shell may read it, or a stop drop it), lost to the query
// it answered. The answer behind the next repaint still opens the way: ^J then accepts.
TEST_F(Signals, AnAnswerLostToAStopNeverKeepsTheWayShut) {
  ASSERT_NO_FATAL_FAILURE(StartTypeAndStop());
  session_.HoldReplies(true);
  ASSERT_NO_FATAL_FAILURE(ContinueToTheRepaint());
  ::kill(session_.Pid(), SIGUSR1);
  ASSERT_TRUE(session_.WaitFor([&] {
    return !session_.AltScreen() && session_.RowText(3) == "[stopped]";
  })) << session_.ScreenText();
  session_.HoldReplies(false);  // the answer comes while the run is stopped
  session_.Pump(100ms);
  ASSERT_NO_FATAL_FAILURE(ContinueToTheRepaint());
  session_.Pump(300ms);  // the answer behind this repaint
  const std::size_t mark = session_.Output().size();
  session_.Send("\n");
  // The answer that came while the run was stopped was echoed then, as a shell's line is.
  ExpectEnd({false, 0, {"[stopped]", "[stopped]", "^[[?1;2c" + kUpdated}});
  EXPECT_EQ(session_.Output().find('\a', mark), std::string::npos) << "no bell for the accept";
  EXPECT_EQ(ReadFile(target_.Path()), Accepted());
}

// ---- Resize ---------------------------------------------------------------------------------

// The emulator's glyphs left of the preview's place (which is column 56 on), blank beyond
// `columns` x `rows`.
using Glyphs = std::vector<std::u32string>;
Glyphs GlyphsOf(const PtySession& session, int columns = 55, int rows = 25) {
  Glyphs out(25, std::u32string(55, U' '));
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= columns; ++x) out[y - 1][x - 1] = session.Cell(x, y).glyph;
  }
  return out;
}
Glyphs Clip(Glyphs glyphs, int columns, int rows) {
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 55; ++x) {
      if (x > columns || y > rows) glyphs[y - 1][x - 1] = U' ';
    }
  }
  return glyphs;
}
// The keys hint moved from row 24 to row 2, cut at `columns`: where a display has no row
// under the chart, the hint stands above the entry screen.
Glyphs HintAbove(Glyphs glyphs, int columns) {
  std::u32string& above = glyphs[1];
  above = glyphs[23];
  for (std::size_t x = static_cast<std::size_t>(columns); x < above.size(); ++x) above[x] = U' ';
  glyphs[23] = std::u32string(55, U' ');
  return glyphs;
}

// The windows stay where they are: a smaller terminal shows the part that fits, with nothing
// drawn past its edges (no wrap, no scroll), and keys still work; a larger one shows them
// whole at their place again, and the preview beside them.
TEST_F(Signals, ResizeRepaintsTheGridWithinTheTerminal) {
  // The emulator as large as the largest size the pty reports, so that a cell sent beyond
  // the size reported would show.
  launch_.terminal.columns = 100, launch_.terminal.rows = 30;
  launch_.terminal.reported_columns = 80, launch_.terminal.reported_rows = 25;
  Start();
  Glyphs full = GlyphsOf(session_);

  session_.Scribble("\x1b[H\x1b[2J");
  session_.ResizePty(40, 15);
  EXPECT_TRUE(session_.WaitFor([&] {
    return GlyphsOf(session_) == Clip(HintAbove(full, 40), 40, 15);
  })) << session_.ScreenText();
  session_.Send("7");
  full[kFields[0].y - 1].replace(kFields[0].x - 1, 2, U"78");
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  session_.Pump(50ms);
  EXPECT_EQ(GlyphsOf(session_), Clip(HintAbove(full, 40), 40, 15)) << session_.ScreenText();

  session_.Scribble("\x1b[H\x1b[2J");
  session_.ResizePty(100, 30);
  EXPECT_TRUE(session_.WaitFor([&] { return GlyphsOf(session_) == full; }))
      << session_.ScreenText();
  EXPECT_TRUE(session_.WaitFor([&] {
    return session_.RowText(2).find("Main Screen Text") != std::string::npos;
  })) << session_.ScreenText();

  session_.Send("\x1b");
  ExpectEnd({false, 0, {kNotUpdated}});
  ExpectGivenBack();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

}  // namespace
}  // namespace e2e
