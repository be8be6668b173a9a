// The write-back waits for a lock another process holds on the target: a line says so while
// it waits, Ctrl+C and the termination signals end the wait at once with nothing written,
// and a holder that lets go in time lets the write-back through.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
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

struct WaitCase {
  const char* name;
  bool set_option;  // --set rather than the window
  // What ends the wait: bytes typed on the terminal, else a signal to the run.
  const char* typed;
  int signal_number;
  const char* last_line;  // under the outcome line, or empty
  int exit_code;
};

class LockWait : public ::testing::TestWithParam<WaitCase> {};

// The issue's reproduction first (Ctrl+C typed after the window accepted), then the signals
// and the --set run.
TEST_P(LockWait, SaysWhatItWaitsForAndEndsAtOnce) {
  const WaitCase& c = GetParam();
  Target target(TargetKind::Plain);
  ASSERT_TRUE(target.Ok());
  struct stat before {};
  ASSERT_EQ(::stat(target.Path().c_str(), &before), 0);
  FlockHolder holder;
  ASSERT_TRUE(holder.Start(target.Path())) << "flock(1) could not take the lock";

  Command command = Huepatch(target.Dir(), "prog");
  if (c.set_option) command.arguments = {"--set", "main=11", "prog"};
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  if (!c.set_option) {
    ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
    run.Session().Send("7\n");
  }
  const std::string waiting = "Waiting for a lock on PROG.EXE, held by process " +
                              std::to_string(holder.Pid()) + " (flock); Ctrl+C cancels";
  ASSERT_TRUE(run.Session().WaitFor([&] { return run.Shows(waiting); }, 5s)) << run.Output();
  EXPECT_EQ(run.status.ended, false);

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(EndWait(run, c.typed, c.signal_number));
  ASSERT_TRUE(run.WaitEnd(5s).ended);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the wait ends at once";
  EXPECT_EQ(run.status.code, c.exit_code);
  EXPECT_FALSE(run.status.signalled);
  EXPECT_TRUE(run.Shows("PROG.EXE not updated")) << run.Output();
  EXPECT_EQ(run.LineUnder("PROG.EXE not updated"), c.last_line) << run.Output();
  EXPECT_EQ(run.Output().find("another run"), std::string::npos) << "flock is no run";

  EXPECT_TRUE(ReadFile(target.Path()) == target.Original()) << "nothing written";
  struct stat after {};
  ASSERT_EQ(::stat(target.Path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

INSTANTIATE_TEST_SUITE_P(Ends, LockWait,
                         ::testing::Values(WaitCase{"TypedCtrlC", false, "\x03", 0, "^C", 255},
                                           WaitCase{"SIGINT", false, nullptr, SIGINT, "^C", 255},
                                           WaitCase{"SIGTERM", false, nullptr, SIGTERM, "", 143},
                                           WaitCase{"SIGHUP", false, nullptr, SIGHUP, "", 129},
                                           WaitCase{"SIGQUIT", false, nullptr, SIGQUIT, "", 131},
                                           WaitCase{"SetTypedCtrlC", true, "\x03", 0, "^C", 255},
                                           WaitCase{"SetSIGTERM", true, nullptr, SIGTERM, "", 143}),
                         [](const auto& info) { return std::string(info.param.name); });

Command SetMainCommand(const Target& target) {
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = {"--set", "main=11", "prog"};
  return command;
}

// A holder that lets go within the bound: the write-back goes on, checked as always.
TEST(LockWait, AHolderThatLetsGoInTimeLetsTheWriteBackThrough) {
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  FlockHolder holder;
  ASSERT_TRUE(holder.Start(target.Path()));
  ProgramRun run;
  ASSERT_TRUE(run.Start(Huepatch(target.Dir(), "prog")));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  run.Session().Send("7\n");
  ASSERT_TRUE(run.Session().WaitFor(
      [&] { return run.Output().find("Waiting for a lock") != std::string::npos; }, 5s));
  std::this_thread::sleep_for(300ms);
  holder.Stop();
  ASSERT_TRUE(run.WaitEnd(5s).ended);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(run.Shows("PROG.EXE updated successfully")) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) != target.Original());
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

// flock(1) dead while its command keeps the lock: /proc/locks still gives flock's number,
// but the line names only a holder that lives, and the reason at the bound says the same.
TEST(LockWait, AHolderThatDiedIsNotNamed) {
  Target target(TargetKind::Plain);
  ASSERT_TRUE(target.Ok());
  FlockHolder holder;
  ASSERT_TRUE(holder.Start(target.Path()));
  const pid_t dead = holder.Pid();
  holder.KillFlockAlone();
  ASSERT_FALSE(FlockHolder::Free(target.Path())) << "the sleep keeps the lock";
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = {"--set", "main=11", "prog"};
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.WaitEnd(15s).ended) << run.Output();
  EXPECT_TRUE(run.Shows("Waiting for a lock on PROG.EXE, held by another process; Ctrl+C cancels"))
      << run.Output();
  EXPECT_EQ(run.LineUnder("Error updating colors block in PROG.EXE"),
            "Another process kept the file locked for 10 seconds")
      << run.Output();
  EXPECT_EQ(run.Output().find("process " + std::to_string(dead)), std::string::npos)
      << run.Output();
  EXPECT_EQ(run.status.code, 1);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

struct HeldForTheRun {
  const char* name;
  const char* script;  // run by sh in the target's folder, the tool's command line as "$@"
  TargetKind kind;
};

class LockHeldForTheRun : public ::testing::TestWithParam<HeldForTheRun> {};

// The lock taken for the run by whoever started it, on a descriptor the run inherits (flock's
// own idiom: `( flock -x 9; huepatch ... ) 9<prog`): that description is the run's as much as
// its parent's, so the lock is the run's already. Waiting on it could never end.
TEST_P(LockHeldForTheRun, IsTheRunsOwnLock) {
  const HeldForTheRun& c = GetParam();
  Target target(c.kind);
  ASSERT_TRUE(target.Ok());
  Command command = SetMainCommand(target);
  command.prefix = {"sh", "-c", c.script, "sh"};
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run = ProgramRun::ToEnd(command, 15s);
  ASSERT_TRUE(run.status.ended);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "no wait on its own lock";
  EXPECT_EQ(run.status.code, 0) << run.Output();
  EXPECT_EQ(run.Output().find("Waiting for a lock"), std::string::npos) << run.Output();
  EXPECT_TRUE(run.Shows("PROG.EXE updated successfully")) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11));
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
}

INSTANTIATE_TEST_SUITE_P(
    Idioms, LockHeldForTheRun,
    ::testing::Values(
        HeldForTheRun{"ExecdUnderIt", "exec 3<prog; flock -x 3; exec \"$@\"", TargetKind::Plain},
        HeldForTheRun{"ShellKeepsIt", "exec 9<prog; flock -x 9 && \"$@\"", TargetKind::Plain},
        HeldForTheRun{"RunningProgram", "exec 9<prog; flock -x 9 && \"$@\"",
                      TargetKind::RunningProgram}),
    [](const auto& info) { return std::string(info.param.name); });

// Only an exclusive lock is the run's: one shared through its descriptor still lets readers
// in, so the run waits as for any other holder, and says so.
TEST(LockHeldForTheRun, ASharedOneIsWaitedFor) {
  Target target(TargetKind::Plain);
  ASSERT_TRUE(target.Ok());
  Command command = SetMainCommand(target);
  command.prefix = {"sh", "-c", "exec 3<prog; flock -s 3; exec \"$@\"", "sh"};
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.Session().WaitFor(
      [&] { return run.Output().find("Waiting for a lock on PROG.EXE") != std::string::npos; }, 5s))
      << run.Output();
  run.Session().Send("\x03");
  ASSERT_TRUE(run.WaitEnd(3s).ended);
  EXPECT_EQ(run.status.code, 255);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

}  // namespace
}  // namespace e2e
