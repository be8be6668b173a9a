// --load as a user meets it: a look from a FIFO or the terminal is awaited until Ctrl+C, a
// file of the kernel's is no look, a pipe of the shell's is, and an error line quotes a short
// printable part of a line, never the whole of whatever the file held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

// `huepatch --load LOOK prog` in the target's folder.
Command Load(const Target& target, const std::string& look) {
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = {"--load", look, "prog"};
  return command;
}

// The target once the look `11 0F Main Screen Text` is written to it.
Bytes Loaded(const Target& target) {
  Bytes bytes = target.With(0, 0x11);
  bytes[target.BlockOffset() + 1] = 0x0F;
  return bytes;
}

struct WaitCase {
  const char* name;
  bool fifo;          // a FIFO with no writer, else standard input on the terminal
  const char* typed;  // what ends the wait: bytes typed, else the signal
  int signal_number;
  const char* last_line;  // under "PROG.EXE not updated", or empty
  int exit_code;
};

class LookWait : public ::testing::TestWithParam<WaitCase> {};

// `huepatch --load FIFO prog` with no writer, and `huepatch --load - prog` reading the
// terminal: Ctrl+C typed and SIGINT end the wait at once, as the ends always did.
TEST_P(LookWait, EndsAtOnceOnCtrlC) {
  const WaitCase& c = GetParam();
  Target target;
  ASSERT_TRUE(target.Ok());
  if (c.fifo) {
    ASSERT_EQ(::mkfifo(target.Sub("fifo").c_str(), 0600), 0);
  }
  ProgramRun run;
  ASSERT_TRUE(run.Start(Load(target, c.fifo ? "fifo" : "-")));
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(run.Session().WaitExit(0ms).ended) << "waits for the look: " << run.Output();
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(EndWait(run, c.typed, c.signal_number));
  ASSERT_TRUE(run.WaitEnd(3s).ended) << "still running 3 s later";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the wait ends at once";
  EXPECT_FALSE(run.status.signalled);
  EXPECT_EQ(run.status.code, c.exit_code);
  EXPECT_TRUE(run.Shows("PROG.EXE not updated")) << run.Output();
  EXPECT_EQ(run.LineUnder("PROG.EXE not updated"), c.last_line) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LookWait,
    ::testing::Values(WaitCase{"FifoTypedCtrlC", true, "\x03", 0, "^C", 255},
                      WaitCase{"FifoSIGINT", true, nullptr, SIGINT, "^C", 255},
                      WaitCase{"TerminalTypedCtrlC", false, "\x03", 0, "^C", 255},
                      WaitCase{"TerminalSIGINT", false, nullptr, SIGINT, "^C", 255}),
    [](const auto& info) { return std::string(info.param.name); });

// `huepatch --load fifo prog` started, the FIFO in the target's folder with no writer yet,
// and still waiting a moment later.
::testing::AssertionResult StartOnFifo(const Target& target, ProgramRun& run) {
  if (!target.Ok() || ::mkfifo(target.Sub("fifo").c_str(), 0600) != 0 ||
      !run.Start(Load(target, "fifo"))) {
    return ::testing::AssertionFailure() << "no FIFO or no run";
  }
  std::this_thread::sleep_for(300ms);
  if (run.Session().WaitExit(0ms).ended) return ::testing::AssertionFailure() << run.Output();
  return ::testing::AssertionSuccess();
}

// The ends that already worked: no line, the code of the signal.
TEST(LookWait, TheEndsStillEndIt) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    Target target;
    ProgramRun run;
    ASSERT_TRUE(StartOnFifo(target, run));
    ASSERT_EQ(::kill(run.Session().Pid(), signal_number), 0);
    ASSERT_TRUE(run.WaitEnd(3s).ended);
    EXPECT_EQ(run.status.code, 128 + signal_number);
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  }
}

// A look that comes later through the FIFO is read as from any file.
TEST(LookWait, AWriterThatComesLaterIsRead) {
  Target target;
  ProgramRun run;
  ASSERT_TRUE(StartOnFifo(target, run));
  WriteFile(target.Sub("fifo"), testsupport::ToBytes("11 0F Main Screen Text\n"));
  ASSERT_TRUE(run.WaitEnd(3s).ended);
  EXPECT_EQ(run.status.code, 0) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == Loaded(target));
}

// /proc and /sys hold the kernel's state, not looks, through a link too; the shell's <(...)
// names its pipe through /proc (/dev/fd/63) and is still read.
TEST(Looks, AKernelFileIsRefusedAndAShellPipeIsRead) {
  Target target;
  ASSERT_TRUE(target.Ok());
  ASSERT_EQ(::symlink("/proc/self/environ", target.Sub("look").c_str()), 0);
  for (const char* look : {"/proc/self/environ", "look", "/sys/kernel/uevent_seqnum"}) {
    SCOPED_TRACE(look);
    Command command = Load(target, look);
    command.terminal.env.push_back("SECRET=do-not-quote-me");
    const ProgramRun run = ProgramRun::ToEnd(command);
    const std::string line =
        std::string("Cannot read the look ") + look + ": Operation not permitted";
    EXPECT_TRUE(run.Shows(line)) << run.Output();
    const std::string place = std::string(look).starts_with("/sys") ? "/sys" : "/proc";
    EXPECT_EQ(run.LineUnder(line),
              "The file is on " + place + ", which holds the kernel's own state, not looks");
    EXPECT_EQ(run.Output().find("do-not-quote-me"), std::string::npos);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  }
  // The same file handed down as standard input (`--load - </proc/self/environ`) is refused
  // as well: what the kernel keeps is no look, whoever opened it.
  for (const char* redirection : {"</proc/self/environ", "</sys/kernel/uevent_seqnum"}) {
    SCOPED_TRACE(redirection);
    Command command = Load(target, "-");
    command.prefix = {"sh", "-c", std::string("exec \"$@\" ") + redirection, "sh"};
    command.terminal.env.push_back("SECRET=do-not-quote-me");
    const ProgramRun run = ProgramRun::ToEnd(command);
    const std::string line = "Cannot read the look standard input: Operation not permitted";
    EXPECT_TRUE(run.Shows(line)) << run.Output();
    EXPECT_TRUE(run.LineUnder(line).starts_with("The file is on /")) << run.Output();
    EXPECT_EQ(run.Output().find("do-not-quote-me"), std::string::npos);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  }
  Command piped;
  piped.binary = "/bin/bash";
  piped.arguments = {"-c", ShellQuoted(HUEPATCH_BINARY) + " --load <(echo 11 0F Main) prog"};
  piped.dir = target.Dir();
  const ProgramRun run = ProgramRun::ToEnd(piped);
  EXPECT_EQ(run.status.code, 0) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == Loaded(target));
}

// A line that is no look line, or a label nobody knows, is quoted in its first 40 characters,
// each control character as "?", and "..." where it went on.
TEST(Looks, AnErrorLineQuotesAShortPrintableExcerpt) {
  Target target;
  ASSERT_TRUE(target.Ok());
  const std::string junk = "\x1b[2J\x1b]0;owned\x07" + std::string(300, 'x');
  const std::string label = "11 0F Main Screen \x1b[31m" + std::string(100, 'y');
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {junk + "\n", "Line 1 of the look look: not CC MM Label, as --list writes: ?[2J?]0;owned?" +
                        std::string(26, 'x') + "..."},
      {label + "\n", "Line 1 of the look look: unknown label Main Screen ?[31m" +
                         std::string(23, 'y') + "...: the labels are "},
  };
  for (const auto& c : cases) {
    WriteFile(target.Sub("look"), testsupport::ToBytes(c.text));
    const ProgramRun run = ProgramRun::ToEnd(Load(target, "look"));
    EXPECT_NE(run.Output().find(c.line), std::string::npos) << run.Output();
    for (const char* sequence : {"\x1b[2J", "\x1b]0;", "\x1b[31m"}) {
      EXPECT_EQ(run.Output().find(sequence), std::string::npos) << "no Esc of the file's";
    }
    EXPECT_EQ(run.Output().find("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),
              std::string::npos);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  }
}

}  // namespace
}  // namespace e2e
