// What a run inherits from whoever started it never decides where it writes, nor whether a
// Ctrl+C or an end comes through: closed standard descriptors, a signal mask and ignored
// signals, a file-size limit, a umask, a standard error nobody reads, the environment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/flock_holder.h"
#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// The prefix that runs the tool with the shell's redirections, as `huepatch ... 2>&-`.
std::vector<std::string> Redirected(const std::string& redirections) {
  return {"sh", "-c", "exec \"$@\" " + redirections, "sh"};
}

std::vector<std::string> Inheriting(std::vector<std::string> options) {
  options.insert(options.begin(), INHERIT_BINARY);
  options.push_back("--");
  return options;
}

Command SetMain(const Target& target, std::vector<std::string> names = {"prog"}) {
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = {"--set", "main=11"};
  command.arguments.insert(command.arguments.end(), names.begin(), names.end());
  return command;
}

bool Runs(const std::string& program) {
  return std::system((ShellQuoted(program) + " 0").c_str()) == 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// ---- Closed standard descriptors -----------------------------------------------------------

// `flock -x prog sleep 2 & huepatch --set main=11 prog 2>&-`: the wait's line once landed
// over the program's ELF header, the target having been opened as descriptor 2.
TEST(ClosedStreams, TheLockWaitsLineNeverLandsInTheTarget) {
  Target target(TargetKind::Program);
  ASSERT_TRUE(target.Ok());
  FlockHolder holder;
  ASSERT_TRUE(holder.Start(target.Path(), 2));
  Command command = SetMain(target);
  command.prefix = Redirected("2>&-");
  const ProgramRun run = ProgramRun::ToEnd(command, 15s);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11)) << "the block alone is new";
  EXPECT_TRUE(Runs(target.Path())) << "./prog still runs";
  EXPECT_EQ(run.Output().find("Waiting"), std::string::npos) << "dropped, never sent elsewhere";
}

// The same with a line about what a killed run left, beside a set-user-id program.
TEST(ClosedStreams, TheLeftoversLineNeverLandsInTheTarget) {
  Target target(TargetKind::Program);
  ASSERT_TRUE(target.Ok());
  ASSERT_EQ(::chmod(target.Path().c_str(), 04744), 0);
  ASSERT_EQ(::mkdir(target.Sub(".prog.huepatch-AbC123").c_str(), 0700), 0);
  Command command = SetMain(target);
  command.prefix = Redirected("2>&-");
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11));
  EXPECT_EQ(ModeOf(target.Path()), 04744u);
  EXPECT_TRUE(Runs(target.Path()));
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

// The window with standard error closed: the terminal it draws on never gets the lines.
TEST(ClosedStreams, TheWindowsLinesAreDroppedNotDrawn) {
  Target target;
  ASSERT_TRUE(target.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.prefix = Redirected("2>&-");
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  run.Session().Send("\x1b");
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.Output().find("not updated"), std::string::npos) << run.Screen();
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

// Where /dev/null cannot be opened (strace refuses it), no closed descriptor can be filled
// safely: the run ends at once, saying so where it still can, the target never looked for.
TEST(ClosedStreams, WithoutDevNullTheRunEndsBeforeItOpensAnything) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here";
  Target target;
  testsupport::TempDir logs;
  ASSERT_TRUE(target.Ok() && logs.Ok());
  Command command = SetMain(target);
  command.prefix = Redirected("<&-");
  const std::vector<std::string> refused =
      Strace(logs.Sub("trace"),
             {"-P", "/dev/null", "-e", "trace=openat", "-e", "inject=openat:error=EACCES"});
  command.prefix.insert(command.prefix.end(), refused.begin(), refused.end());
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 1);
  EXPECT_TRUE(run.Shows("Cannot open /dev/null for a closed standard stream: Permission denied"))
      << run.Output();
  EXPECT_EQ(run.Output().find("PROG.EXE"), std::string::npos) << "the target is not looked for";
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

struct ClosedCase {
  const char* name;
  const char* redirections;
  std::vector<std::string> arguments;
  int exit_code;
  const char* line;  // on the terminal (standard error open), or empty
  bool written;      // the target has main=11
};

class ClosedStream : public ::testing::TestWithParam<ClosedCase> {};

// Data for a closed standard output, or a look from a closed standard input, is an error;
// with every standard descriptor closed, the write still goes where it was asked.
TEST_P(ClosedStream, IsNoFileOfTheRuns) {
  const ClosedCase& c = GetParam();
  Target target;
  ASSERT_TRUE(target.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = c.arguments;
  command.prefix = Redirected(c.redirections);
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, c.exit_code) << run.Output();
  if (*c.line != '\0') {
    EXPECT_TRUE(run.Shows(c.line)) << run.Output();
  }
  EXPECT_TRUE(ReadFile(target.Path()) == (c.written ? target.With(0, 0x11) : target.Original()));
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStream,
    ::testing::Values(
        ClosedCase{"ListToClosedOutput",
                   ">&-",
                   {"--list", "prog"},
                   1,
                   "Cannot write to standard output: Bad file descriptor",
                   false},
        ClosedCase{"LoadFromClosedInput",
                   "<&-",
                   {"--load", "-", "prog"},
                   1,
                   "Cannot read the look standard input: Bad file descriptor",
                   false},
        ClosedCase{"SetWithAllClosed", "<&- >&- 2>&-", {"--set", "main=11", "prog"}, 0, "", true},
        ClosedCase{"ListWithInputAndErrorClosed",
                   "<&- 2>&-",
                   {"--list", "prog"},
                   0,
                   "80 81 Main Screen Text",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Signals ---------------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  std::vector<std::string> inherited;  // inherit's options
  int signal_number;
  const char* last_line;  // under "PROG.EXE not updated", or empty
  int exit_code;
};

class InheritedSignals : public ::testing::TestWithParam<SignalCase> {};

// Blocked or ignored by the parent, Ctrl+C and the ends still end the window at once.
TEST_P(InheritedSignals, NeverStopABreakOrAnEnd) {
  const SignalCase& c = GetParam();
  Target target;
  ASSERT_TRUE(target.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.prefix = Inheriting(c.inherited);
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  ASSERT_EQ(::kill(run.Session().Pid(), c.signal_number), 0);
  ASSERT_TRUE(run.WaitEnd(2s).ended) << "the signal came through";
  EXPECT_FALSE(run.status.signalled);
  EXPECT_EQ(run.status.code, c.exit_code);
  if (c.signal_number == SIGINT) {
    EXPECT_EQ(run.LineUnder("PROG.EXE not updated"), c.last_line) << run.Output();
  }
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedSignals,
    ::testing::Values(SignalCase{"BlockedSIGINT", {"--block", "INT"}, SIGINT, "^C", 255},
                      SignalCase{"IgnoredSIGINT", {"--ignore", "INT"}, SIGINT, "^C", 255},
                      SignalCase{"BlockedSIGTERM", {"--block", "TERM"}, SIGTERM, "", 143},
                      SignalCase{"IgnoredSIGTERM", {"--ignore", "TERM"}, SIGTERM, "", 143},
                      SignalCase{"EveryOneBlockedSIGHUP",
                                 {"--block", "INT,TERM,HUP,QUIT,TSTP,WINCH,CONT"},
                                 SIGHUP,
                                 "",
                                 129},
                      SignalCase{"EveryOneIgnoredSIGQUIT",
                                 {"--ignore", "INT,TERM,HUP,QUIT,TSTP,WINCH"},
                                 SIGQUIT,
                                 "",
                                 131}),
    [](const auto& info) { return std::string(info.param.name); });

// A standard error nobody reads (a pipe whose reader went away): the lines are lost, the run
// is not; both names are written.
TEST(InheritedSignals, AReaderThatWentAwayEndsNoRunHalfWay) {
  Target first;
  Target second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  Command command = SetMain(first, {"prog", second.Path()});
  command.prefix = Inheriting({"--broken-stderr"});
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_FALSE(run.status.signalled) << "killed by signal " << run.status.code;
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(ReadFile(first.Path()) == first.With(0, 0x11));
  EXPECT_TRUE(ReadFile(second.Path()) == second.With(0, 0x11));
}

// An interval timer the parent left running (SIGALRM every 300 ms) would end the run with the
// terminal still taken: it is stopped, and the window stays until Esc.
TEST(InheritedSignals, ATimerLeftRunningEndsNothing) {
  Target target;
  ASSERT_TRUE(target.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.prefix = Inheriting({"--alarm", "300"});
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(run.Session().WaitExit(0ms).ended) << "ended by the timer";
  run.Session().Send("\x1b");
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_FALSE(run.status.signalled);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(run.Shows("PROG.EXE not updated")) << run.Output();
}

// ---- A file-size limit ------------------------------------------------------------------------

class Limits : public ::testing::TestWithParam<bool> {};

// The limit falls inside the block (main's byte below it, window text's above): the write
// fails with EFBIG instead of the run dying of SIGXFSZ between two writes, and what it
// placed is put back. A running program's replacement copy fails the same way and is gone.
TEST_P(Limits, AFileSizeLimitFailsTheWriteAndLosesNothing) {
  const bool running = GetParam();
  Target target(PlainOrRunning(running));
  ASSERT_TRUE(target.Ok());
  const struct stat before = [&] {
    struct stat st {};
    ::stat(target.Path().c_str(), &st);
    return st;
  }();
  Command command = SetMain(target, {"--set", "window text=22", "prog"});
  command.prefix = Inheriting({"--fsize", std::to_string(target.BlockOffset() + 30)});
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_FALSE(run.status.signalled) << "killed by signal " << run.status.code;
  EXPECT_EQ(run.status.code, 1);
  EXPECT_EQ(run.LineUnder("Error updating colors block in PROG.EXE").find("File too large") ==
                std::string::npos,
            false)
      << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original()) << "every byte as before";
  struct stat after {};
  ASSERT_EQ(::stat(target.Path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

INSTANTIATE_TEST_SUITE_P(Targets, Limits, ::testing::Values(false, true), [](const auto& info) {
  return std::string(info.param ? "RunningProgram" : "PlainFile");
});

// A run under a limit: updated, or an error line with its reason and the file as it was,
// nothing left beside it; never a run that dies half-way.
void ExpectWholeUnder(const std::vector<std::string>& limit, bool running, const char* reason) {
  Target target(PlainOrRunning(running));
  ASSERT_TRUE(target.Ok());
  Command command = SetMain(target);
  command.prefix = Inheriting(limit);
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_FALSE(run.status.signalled);
  const Bytes now = ReadFile(target.Path());
  if (run.status.code == 0) {
    EXPECT_TRUE(run.Shows("PROG.EXE updated successfully")) << run.Output();
    EXPECT_TRUE(now == target.With(0, 0x11));
  } else {
    EXPECT_EQ(run.status.code, 1);
    EXPECT_NE(run.Output().find(reason), std::string::npos) << run.Output();
    EXPECT_TRUE(now == target.Original());
  }
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

// However few descriptors or however little memory a limit leaves, each run is whole. (The
// sanitizers need descriptors and address space of their own, and report false faults
// without them.)
TEST_P(Limits, AnOpenFilesOrMemoryLimitLosesNothingEither) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers need descriptors and address space of their own";
#endif
  for (int count = 4; count <= 12; ++count) {  // under 4 the loader finds no room for libc
    SCOPED_TRACE("open files " + std::to_string(count));
    ExpectWholeUnder({"--nofile", std::to_string(count)}, GetParam(), "Too many open files");
  }
  for (long kib = 8 * 1024; kib <= 16 * 1024; kib += 512) {
    SCOPED_TRACE("address space KiB " + std::to_string(kib));
    ExpectWholeUnder({"--as", std::to_string(kib * 1024)}, GetParam(), "Cannot allocate memory");
  }
}

// ---- The umask --------------------------------------------------------------------------------

// umask 777 would make the copy's private folder one its own user cannot enter: the run
// replaces the running program as ever, the mode exactly the file's.
TEST(InheritedUmask, GivesNoFileAWrongMode) {
  testsupport::TempDir bin;
  ASSERT_TRUE(bin.Ok());
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  ASSERT_EQ(::chmod(target.Path().c_str(), 0754), 0);
  if (::getuid() == 0) {
    ASSERT_EQ(::chown(target.Dir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(target.Path().c_str(), 65534, 65534), 0);
  }
  OpenToOthers(target.Dir());
  ASSERT_EQ(::chmod(target.Dir().c_str(), 0755), 0);
  Command command = Unprivileged(SetMain(target), bin.Path());
  const std::string inherit = bin.Path() + "/inherit";
  fs::copy_file(INHERIT_BINARY, inherit);
  command.prefix.insert(command.prefix.end(), {inherit, "--umask", "777", "--"});
  const ProgramRun run = ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 0) << run.Output();
  EXPECT_TRUE(run.Shows("PROG.EXE updated successfully")) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11));
  EXPECT_EQ(ModeOf(target.Path()), 0754u);
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

// ---- The environment --------------------------------------------------------------------------

// Every variable the run or its libraries read, pointed at a folder of its own: the run
// reads what it reads, and writes nothing but the target and its journal record (in the state
// folder, which gets a folder of its own to show that), nowhere else.
TEST(InheritedEnvironment, RedirectsNoWrite) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  testsupport::TempDir trap;
  testsupport::TempDir logs;
  testsupport::TempDir state;
  ASSERT_TRUE(trap.Ok() && logs.Ok() && state.Ok());
  const std::string t = trap.Path();
  Command command = Huepatch(target.Dir(), "prog");
  command.terminal.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin",
                          "HOME=" + t,           "XDG_STATE_HOME=" + state.Path(),
                          "XDG_DATA_HOME=" + t,  "XDG_CONFIG_HOME=" + t,
                          "XDG_CACHE_HOME=" + t, "XDG_RUNTIME_DIR=" + t,
                          "TMPDIR=" + t,         "TERMINFO_DIRS=" + t + ":",
                          "LANG=C.UTF-8",        "LC_ALL=C.UTF-8",
                          "LOCPATH=" + t,        "ESCDELAY=5",
                          "NO_COLOR=",           "PWD=" + t,
                          "OLDPWD=" + t};
  const std::string log = logs.Sub("trace");
  command.prefix = Strace(log, {"-e", "trace=%file,%desc"});
  const ProgramRun run = ProgramRun::Accepting(command);
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_EQ(run.status.code, 0) << run.Output();
  const Bytes now = ReadFile(target.Path());
  ASSERT_EQ(now.size(), target.Original().size());
  EXPECT_TRUE(now != target.Original() && now == target.With(0, now[target.BlockOffset()]))
      << "the edit, where asked";
  EXPECT_TRUE(testsupport::Entries(t).empty());
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  EXPECT_EQ(testsupport::Entries(state.Path()), std::set<std::string>{"huepatch"});
  EXPECT_EQ(testsupport::Entries(state.Sub("huepatch")), std::set<std::string>{"journal"});
  // No call that makes, writes, moves or removes anything names the trap.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(t) == std::string::npos) continue;
    for (const char* writes : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TMPFILE"}) {
      EXPECT_EQ(line.find(writes), std::string::npos) << line;
    }
    for (const char* call : {"mkdir", "mkdirat", "rename", "renameat", "renameat2", "link",
                             "linkat", "symlink", "symlinkat", "unlink", "unlinkat", "rmdir",
                             "truncate", "chmod", "fchmodat", "chown", "fchownat"}) {
      EXPECT_EQ(line.find(std::string(" ") + call + "("), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace e2e
