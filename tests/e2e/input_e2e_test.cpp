// What reaches the colors screen as keys, through a real terminal emulator: keys typed
// before the terminal has shown the screen never accept, escape sequences are never cut into
// keys however slowly they come, the terminal's own strings are never keys, pasted text never
// accepts however long the paste pauses, and nothing typed for the screen reaches the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "e2e/huepatch_session.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

constexpr char kFileName[] = "target.exe";
// The tool's escape delay: how long a lone ESC waits for the rest of a sequence.
constexpr auto kEscapeDelay = 200ms;
// The hint where the terminal answers nothing at all.
constexpr std::string_view kSilentHint = "The terminal does not answer: no key accepts";
const std::string kNotUpdated = "TARGET.EXE not updated";
const std::string kUpdated = "TARGET.EXE updated successfully";

class Input : public EndToEnd {
 protected:
  // The run under strace with each read of the target held back two seconds, as a long
  // search would be; `keys` typed half a second in.
  void TypeDuringASlowSearch(const std::string& keys) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
    launch_.prefix = Strace(target_.Sub("strace.log"), {"-P", kFileName, "-e", "trace=pread64",
                                                        "-e", "inject=pread64:delay_enter=2s"});
    Launch();
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(session_.AltScreen()) << "the screen came before the keys";
    session_.Send(keys);
    // Up, with the keys typed ahead moving as they will: the hint shows once the terminal's
    // answers are in, which they are by the time the cursor shows after them.
    ASSERT_TRUE(session_.WaitFor(
        [&] {
          return session_.AltScreen() && session_.CursorVisible() &&
                 session_.ScreenText().find(kKeysHint) != std::string::npos;
        },
        kStartTimeout))
        << session_.ScreenText();
  }

  // Ctrl+J typed now accepts, and writes the first pair as its fields show it.
  void ExpectAcceptedFirstPair(std::uint8_t colour, std::uint8_t mono) {
    session_.Send("\n");
    EXPECT_EQ(End().code, 0);
    EXPECT_EQ(session_.RowText(2), kUpdated);
    Bytes expected = target_.With(0, colour);
    expected[target_.BlockOffset() + 1] = mono;
    EXPECT_EQ(ReadFile(target_.Path()), expected);
  }

  // The bell was rung at least once since `from` in the output.
  bool RangSince(std::size_t from) const {
    return session_.Output().find('\a', from) != std::string::npos;
  }

  struct stat before_ {};
};

// ---- Typed ahead ---------------------------------------------------------------------------

// The case: 4F, then Ctrl+J, typed while the search runs. The digits fill field 1 and
// move on; the Ctrl+J rings the bell and does nothing; the file is not touched (not even its
// time) until a key typed on the screen says so.
TEST_F(Input, CtrlJTypedDuringTheSearchDoesNotAccept) {
  before_ = StatOf(target_.Path());
  TypeDuringASlowSearch("4F\n");
  ASSERT_TRUE(WaitForCursor(session_, kFields[1])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "4F");
  session_.Pump(300ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended) << "the screen still waits";
  EXPECT_TRUE(RangSince(0)) << "the refused accept rings the bell";
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kNotUpdated);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  ExpectTerminalGivenBack(session_);
}

// Every form of accept typed ahead does nothing; the same key typed once the screen shows
// accepts, so the refusal is the typing ahead's and not the key's.
struct AheadCase {
  const char* name;
  const char* ahead;
};
class TypedAheadAccept : public Input, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(TypedAheadAccept, RingsTheBellAndWaits) {
  TypeDuringASlowSearch(GetParam().ahead);
  session_.Pump(300ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended) << session_.ScreenText();
  EXPECT_TRUE(RangSince(0));
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  session_.Send("7");  // on the screen: then the same accept works
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1)) << session_.ScreenText();
  session_.Send(GetParam().ahead);
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kUpdated);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x78));
}

INSTANTIATE_TEST_SUITE_P(Forms, TypedAheadAccept,
                         ::testing::Values(AheadCase{"CtrlJ", "\n"},
                                           AheadCase{"CtrlKD",
                                                     "\x0b"
                                                     "d"},
                                           AheadCase{"CtrlKCtrlD", "\x0b\x04"},
                                           AheadCase{"Kitty", "\x1b[13;5u"},
                                           AheadCase{"KittyCtrlJ", "\x1b[106;5u"},
                                           AheadCase{"ModifyOtherKeys", "\x1b[27;5;13~"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The case: Enter typed while the program is still being loaded (the dynamic
// loader's read held back, before main) came as ^J through the shell's ICRNL: it is Enter,
// next field, and never accepts.
TEST_F(Input, EnterTypedBeforeTheToolSetTheTerminalIsEnter) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  launch_.prefix =
      Strace(target_.Sub("strace.log"), {"-e", "inject=pread64:delay_enter=2s:when=1"});
  Launch();
  std::this_thread::sleep_for(500ms);
  session_.Send("\r");
  // The screen up with the terminal's answers in (the hint), and the cursor one field on.
  ASSERT_TRUE(session_.WaitFor(
      [&] {
        return session_.AltScreen() && session_.CursorVisible() &&
               session_.CursorX() == kFields[1].x && session_.CursorY() == kFields[1].y &&
               session_.ScreenText().find(kKeysHint) != std::string::npos;
      },
      kStartTimeout))
      << "Enter moved on: " << session_.ScreenText();
  session_.Pump(200ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  EXPECT_FALSE(RangSince(0)) << "an Enter is no refused accept";
  LeaveWithEsc();
}

// ---- Escape sequences never cut ------------------------------------------------------------

// Sends the pieces with `gap` between them.
void SendSlowly(PtySession& session, std::initializer_list<const char*> pieces,
                std::chrono::milliseconds gap) {
  bool first = true;
  for (const char* piece : pieces) {
    if (!first) session.Pump(gap);
    first = false;
    session.Send(piece);
  }
}

class SlowSequence : public Input, public ::testing::WithParamInterface<int> {};

// The case: ESC [, a pause, then A is one Up key (from field 3 to field 1), not an
// A typed into the field; at 10, 100 and 500 ms.
TEST_P(SlowSequence, IsOneKey) {
  Start();
  session_.Send("\r\r");
  ASSERT_TRUE(WaitForCursor(session_, kFields[2]));
  SendSlowly(session_, {"\x1b[", "A"}, std::chrono::milliseconds(GetParam()));
  ASSERT_TRUE(WaitForCursor(session_, kFields[0])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "80");
  LeaveWithEsc();
}

// The case: ESC, a pause of 30 ms or more, then [B22 and Enter: Down, 22 typed into
// field 3 and Enter; nothing is thrown away and nothing reaches the shell. At 10, 30 and
// 100 ms.
TEST_P(SlowSequence, EscThenItsRestIsStillOneKey) {
  Start();
  SendSlowly(session_, {"\x1b", "[B22\r"}, std::chrono::milliseconds(GetParam()));
  ASSERT_TRUE(WaitForCursor(session_, kFields[4])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[2].x, kFields[2].y, 2), "22");
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kUpdated);
  EXPECT_EQ(session_.RowText(3), "") << "nothing reached the shell";
  EXPECT_EQ(session_.LeftInput(), "") << "nothing left for the shell";
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(6, 0x22));  // field 3: pair 3's colour
}

INSTANTIATE_TEST_SUITE_P(Gaps, SlowSequence, ::testing::Values(10, 30, 100),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// A lone Esc leaves once the escape delay has passed, and within half a second of it.
TEST_F(Input, ALoneEscLeavesAtOnce) {
  Start();
  session_.Send("7");
  ASSERT_TRUE(WaitForCursor(session_, kFields[0], 1));
  const auto start = std::chrono::steady_clock::now();
  session_.Send("\x1b");
  ASSERT_TRUE(session_.WaitFor([&] { return !session_.AltScreen(); }, kStartTimeout));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, kEscapeDelay);
  EXPECT_LT(waited, kEscapeDelay + 500ms);
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kNotUpdated);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// ---- Strings from the terminal and pastes ---------------------------------------------------

// The cases: an OSC reply meant for an earlier program, a DCS and an APC, none of
// which types a byte; keys after them work.
TEST_F(Input, TerminalStringsTypeNothing) {
  Start();
  session_.Send("\x1b]11;rgb:1b1b/2c2c/3d3d\a");
  session_.Send("\x1bP1$r0m\x1b\\");
  SendSlowly(session_, {"\x1b_Gi=1;", "OK\x1b", "\\"}, 100ms);
  session_.Send("\t");
  ASSERT_TRUE(WaitForCursor(session_, kFields[1])) << session_.ScreenText();
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "80");
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original()) << "every byte as it was";
}

// The case: a paste of 4F, LF and more: its digits type, its LF, CR, Tab and ESC do
// nothing, and only a key typed after it accepts. Bracketed paste was on while the screen was
// up, and is off again after it.
TEST_F(Input, PastedTextNeverAccepts) {
  Start();
  EXPECT_NE(session_.Output().find("\x1b[?2004h"), std::string::npos);
  session_.Send(
      "\x1b[200~4F\n\r\t\x1b"
      "80\x1b[201~");
  ASSERT_TRUE(WaitForCursor(session_, kFields[2])) << session_.ScreenText();
  session_.Pump(200ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "4F");
  ExpectAcceptedFirstPair(0x4F, 0x80);
  ExpectTerminalGivenBack(session_);
}

// The case: ESC[200~4F, a pause past every bound of the key decoder (1.2 s, 2 s), then
// LF 5E ESC[201~: one paste. Its digits fill fields 1 and 2 as pasted text, its LF does
// nothing, and only a key typed after its end marker accepts.
class PastePause : public Input, public ::testing::WithParamInterface<int> {};

TEST_P(PastePause, NoPauseEndsAPaste) {
  before_ = StatOf(target_.Path());
  Start();
  session_.Send("\x1b[200~4F");
  session_.Pump(std::chrono::milliseconds(GetParam()));
  session_.Send("\n5E\x1b[201~");
  ASSERT_TRUE(WaitForCursor(session_, kFields[2])) << session_.ScreenText();
  session_.Pump(300ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended) << "the paste's LF accepted";
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), "4F");
  EXPECT_EQ(TextAt(session_, kFields[1].x, kFields[1].y, 2), "5E");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  ExpectAcceptedFirstPair(0x4F, 0x5E);
}

INSTANTIATE_TEST_SUITE_P(Pauses, PastePause, ::testing::Values(1200, 2000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// ---- Only once the terminal has shown the screen --------------------------------------------

// The case: the terminal has not read the first frame yet (the emulator does not
// drain the pty, as a slow link or a busy terminal would not) when ^J comes, 0.5 s or 1.0 s
// after the start. Nothing is written meanwhile; once the terminal reads on and answers, the
// ^J counts as typed ahead (the bell), and the file is never touched, not even its time.
class UnreadFrame : public Input, public ::testing::WithParamInterface<int> {};

TEST_P(UnreadFrame, ACtrlJBeforeTheTerminalReadTheFrameNeverAccepts) {
  before_ = StatOf(target_.Path());
  Launch();
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  session_.Send("\n");
  std::this_thread::sleep_for(500ms);  // the pty still not drained
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  ASSERT_TRUE(run_.WaitForScreen()) << session_.ScreenText();
  session_.Pump(300ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended) << session_.ScreenText();
  EXPECT_TRUE(RangSince(0)) << "the refused accept rings the bell";
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kNotUpdated);
  EXPECT_FALSE(run_.Shows(kUpdated));
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  ExpectTerminalGivenBack(session_);
}

INSTANTIATE_TEST_SUITE_P(Delays, UnreadFrame, ::testing::Values(500, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// The case: the first frame is on the terminal, but its answer to the query behind
// the frame has not come yet (held back) when ^J comes: typed ahead, the bell. A key typed
// after the answer accepts.
TEST_F(Input, ACtrlJBeforeTheTerminalsAnswerDoesNotAccept) {
  before_ = StatOf(target_.Path());
  session_.HoldReplies(true);
  Launch();
  ASSERT_TRUE(session_.WaitFor([&] { return FirstFrameShown(session_); }, kStartTimeout))
      << session_.ScreenText();
  session_.Send("\n");
  session_.Pump(300ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  session_.HoldReplies(false);
  ASSERT_TRUE(run_.WaitForScreen()) << session_.ScreenText();
  session_.Pump(200ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  EXPECT_TRUE(RangSince(0));
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  session_.Send("7\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kUpdated);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x78));
}

// A terminal that answers nothing at all never shows that it has drawn the screen: the screen
// says that no key accepts, every accept rings the bell, and Esc leaves as ever. The answers
// let through later open the way (a slow terminal, not a silent one).
TEST_F(Input, ATerminalThatAnswersNothingNeverAccepts) {
  session_.HoldReplies(true);
  Launch();
  ASSERT_TRUE(session_.WaitForText(kSilentHint, kStartTimeout)) << session_.ScreenText();
  EXPECT_EQ(session_.RowText(24), " " + std::string(kSilentHint));
  for (const char* accept : {"\n",
                             "\x0b"
                             "d",
                             "\x1b[27;5;13~"}) {
    const std::size_t mark = session_.Output().size();
    session_.Send(accept);
    ASSERT_TRUE(session_.WaitFor([&] { return RangSince(mark); }))
        << ::testing::PrintToString(std::string(accept));
  }
  session_.Pump(200ms);
  EXPECT_FALSE(run_.WaitEnd(0ms).ended);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  session_.HoldReplies(false);
  ASSERT_TRUE(run_.WaitForScreen()) << session_.ScreenText();
  EXPECT_EQ(session_.ScreenText().find(kSilentHint), std::string::npos);
  LeaveWithEsc();
}

// Keys typed for the screen that it never read (its output held, so it could not read on,
// when they came) are dropped at the end: a shell that reads the terminal after the run
// finds nothing of them.
TEST_F(Input, KeysLeftUnreadAtTheEndNeverReachTheShell) {
  Start();
  session_.HoldOutput(true);
  session_.Send("7\n");  // read at once; the frame of the 7 cannot go out
  std::this_thread::sleep_for(200ms);
  session_.Send("echo typed for the screen\r");
  std::this_thread::sleep_for(100ms);
  session_.HoldOutput(false);
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), kUpdated);
  EXPECT_EQ(session_.LeftInput(), "");
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x78));
}

// ---- The keys hint -------------------------------------------------------------------------

// libvterm answers the primary attributes and neither key query: the hint stands under the
// chart at 80x25 and above the entry screen at 51x22, on no window's cell, and modifyOtherKeys
// is switched on (the kitty protocol did not answer).
TEST_F(Input, TheHintStandsWhereNoWindowIs) {
  for (const auto& [columns, rows, hint_row] : {std::tuple{80, 25, 24}, std::tuple{51, 22, 2}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    ProgramRun run;
    Command command = launch_;
    command.terminal.columns = columns;
    command.terminal.rows = rows;
    ASSERT_TRUE(run.Start(command));
    ASSERT_TRUE(run.WaitForScreen()) << run.Session().ScreenText();
    PtySession& s = run.Session();
    EXPECT_EQ(s.RowText(hint_row), " " + std::string(kKeysHint));
    // The kitty query fenced by DA1; only then modifyOtherKeys' query, fenced again, and the
    // mode.
    const std::string& out = s.Output();
    const auto kitty = out.find("\x1b[?u\x1b[c"), modify = out.find("\x1b[?4m\x1b[c");
    ASSERT_NE(kitty, std::string::npos);
    ASSERT_NE(modify, std::string::npos);
    EXPECT_LT(kitty, modify);
    EXPECT_EQ(out.find("\x1b[?4m"), modify) << "asked once";
    EXPECT_GT(out.find("\x1b[>4;1m"), modify);
    // The windows' rows are as they were: the entry screen from row 4, the chart to row 22.
    EXPECT_EQ(s.RowText(4).substr(0, 5), "   \xe2\x94");
    EXPECT_EQ(s.RowText(hint_row + (hint_row == 2 ? 1 : -1)).find("Ctrl+J"), std::string::npos);
    s.Send("\x1b");
    EXPECT_TRUE(run.WaitEnd().ended);
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// ---- A terminal that stops reading ---------------------------------------------------------

struct StuckCase {
  const char* name;
  int signal_number;
  int code;
};
class StuckTerminal : public Input, public ::testing::WithParamInterface<StuckCase> {};

// The case: the terminal's output held and not read while a frame waits to go out;
// an ending signal, or a Break (whose lines then find no room), still ends the run within
// about a second, with its exit code, the
// terminal's settings put back and the target untouched.
TEST_P(StuckTerminal, NeverHoldsAnEnd) {
  const StuckCase& c = GetParam();
  Start();
  session_.HoldOutput(true);
  session_.Send("7");  // its frame cannot go out
  std::this_thread::sleep_for(200ms);
  session_.Send("echo typed for the screen\r");  // never read
  const auto start = std::chrono::steady_clock::now();
  session_.Signal(c.signal_number);
  ExitStatus status;
  while (!(status = run_.WaitEnd(100ms)).ended && std::chrono::steady_clock::now() - start < 5s) {
  }
  const auto took = std::chrono::steady_clock::now() - start;
  session_.HoldOutput(false);
  ASSERT_TRUE(status.ended);
  EXPECT_LT(took, 3s);
  EXPECT_FALSE(status.signalled);
  EXPECT_EQ(status.code, c.code);
  EXPECT_TRUE(SameSettings(session_.Settings(), session_.InitialSettings()));
  EXPECT_EQ(session_.LeftInput(), "") << "nothing typed for the screen reaches the shell";
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

INSTANTIATE_TEST_SUITE_P(Signals, StuckTerminal,
                         ::testing::Values(StuckCase{"SIGINT", SIGINT, 255},
                                           StuckCase{"SIGTERM", SIGTERM, 128 + SIGTERM},
                                           StuckCase{"SIGHUP", SIGHUP, 128 + SIGHUP},
                                           StuckCase{"SIGQUIT", SIGQUIT, 128 + SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
