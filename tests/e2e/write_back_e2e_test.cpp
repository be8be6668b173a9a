// The write-back as users meet it when they are not alone with the file: two runs on one
// target, a program started from the target while its screen is open, a run killed while it
// replaces a running program's file.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/file_attributes.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// The tool on `prog` in dir, under prefix, in a terminal of its own; waits for its screen.
bool StartOnProg(ProgramRun& run, const std::string& dir,
                 const std::vector<std::string>& prefix = {}) {
  Command command = Huepatch(dir, "prog");
  command.prefix = prefix;
  return run.Start(command) && run.WaitForScreen();
}

// Two runs on one file, each accepting its own edit: the one that writes first wins, and
// the other finds the block changed under it and says so, instead of both reporting success
// with one update lost. The first run's write is slowed by strace so that the second run's
// write-back comes while it is under way.
TEST(TwoRuns, TheLaterOneFindsTheFileChangedAndSaysSo) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target;
  ASSERT_TRUE(target.Ok());
  ProgramRun slow_run, plain_run;
  PtySession &slow = slow_run.Session(), &plain = plain_run.Session();
  ASSERT_TRUE(StartOnProg(
      slow_run, target.Dir(),
      Strace("/dev/null", {"-e", "trace=pwrite64", "-e", "inject=pwrite64:delay_enter=3s"})))
      << slow.ScreenText();
  ASSERT_TRUE(StartOnProg(plain_run, target.Dir())) << plain.ScreenText();
  slow.Send("11");
  plain.Send("33");
  slow.Pump(200ms);
  plain.Pump(200ms);
  slow.Send("\n");
  slow.Pump(500ms);
  plain.Send("\n");

  const ExitStatus slow_end = slow_run.WaitEnd(), plain_end = plain_run.WaitEnd();
  ASSERT_TRUE(slow_end.ended);
  ASSERT_TRUE(plain_end.ended);
  EXPECT_EQ(slow_end.code, 0);
  EXPECT_TRUE(slow_run.Shows("PROG.EXE updated successfully")) << slow.ScreenText();
  EXPECT_EQ(plain_end.code, 1);
  // The holder is named a run, since its program is this tool.
  EXPECT_NE(plain_run.Output().find(
                "Waiting for a lock on PROG.EXE, held by another run of huepatch (process "),
            std::string::npos)
      << plain.ScreenText();
  EXPECT_TRUE(
      plain_run.Shows("Error updating colors block in PROG.EXE\r\n"
                      "The file changed since it was read"))
      << plain.ScreenText();
  // The byte the first field writes when "11" or "33" is typed over it.
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11))
      << "the first run's edit, and only it";
}

// While the screen is open the target is only read: the program can be started from it, and
// the write-back then replaces the file, which the started program keeps running from.
TEST(StartedWhileShown, TheProgramStartsAndTheWriteBackReplacesTheFile) {
  Target target(TargetKind::Program);
  ASSERT_TRUE(target.Ok());
  const std::string path = target.Path();
  const Bytes& original = target.Original();
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  bool started = false;
  const ProgramRun run = ProgramRun::Accepting(Huepatch(target.Dir(), "prog"),
                                               [&] { started = target.StartProgram(); });
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_TRUE(started) << "the program could not be started while the screen was open";
  EXPECT_TRUE(run.Shows("PROG.EXE updated successfully")) << run.Screen();
  EXPECT_EQ(run.status.code, 0);
  const Bytes now = ReadFile(path);
  EXPECT_EQ(now.size(), original.size());
  EXPECT_TRUE(now != original) << "the edit is in the file at the name";
  if (started) {
    EXPECT_TRUE(target.Program().StillRunning());
    EXPECT_TRUE(ReadFile(target.Program().Image()) == original) << "the program runs its old image";
  }
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// What a replacement cannot carry over or must not do: the run says so in its reason line,
// and the file, its other names and its folder stay exactly as they were.
struct Refusal {
  const char* what;
  bool needs_root;
  // Sets the case up; undoes what would stop the folder's removal when called with false.
  std::function<bool(const Target&, bool)> arrange;
  const char* reason;
  std::set<std::string> entries;
};

// A case this machine cannot set up is skipped, and shows as skipped.
class ReplacementRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplacementRefused, TheFileStaysAndTheReasonIsShown) {
  const Refusal& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root (CAP_LINUX_IMMUTABLE)";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  if (!c.arrange(target, true)) GTEST_SKIP() << "this file system keeps no chattr flags";
  const ProgramRun run = ProgramRun::Accepting(Huepatch(target.Dir(), "prog"));
  c.arrange(target, false);
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_TRUE(run.Shows(std::string("Error updating colors block in PROG.EXE\r\n") + c.reason))
      << run.Screen();
  EXPECT_EQ(run.status.code, 1);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  EXPECT_EQ(target.Entries(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacementRefused,
    ::testing::Values(Refusal{"SecondHardLink",
                              false,
                              [](const Target& t, bool on) {
                                if (on) fs::create_hard_link(t.Path(), t.Sub("prog2"));
                                return true;
                              },
                              "The file has 1 other hard link, which a replacement would split",
                              {"prog", "prog2"}},
                      Refusal{"AppendOnlyFolder",
                              true,
                              [](const Target& t, bool on) {
                                return on ? testsupport::ChangeInodeFlags(t.Dir(), FS_APPEND_FL, 0)
                                          : testsupport::ChangeInodeFlags(t.Dir(), 0, FS_APPEND_FL);
                              },
                              "The folder is append-only (chattr +a)",
                              {"prog"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A run killed (SIGKILL) while it writes the copy that is to replace a running program's
// file: the file is as it was, and nothing anyone else can reach stands beside it, least of
// all a copy with the program's set-user-id bit: only the copy's private folder, which the
// next run removes. strace stops the run at the copy's first write.
TEST(KilledWhileReplacing, LeavesNothingBehind) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  fs::permissions(target.Path(), fs::perms::set_uid, fs::perm_options::add);
  const fs::perms mode = fs::status(target.Path()).permissions();
  testsupport::TempDir logs;
  ASSERT_TRUE(logs.Ok());
  const std::string log = logs.Sub("strace");
  ProgramRun run;
  ASSERT_TRUE(StartOnProg(run, target.Dir(), Strace(log, StopAt("pwrite64", "1")))) << run.Screen();
  run.Session().Send("7\n");
  const pid_t pid = WaitStoppedByStrace(run.Session(), log);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  EXPECT_TRUE(run.WaitEnd().ended);

  EXPECT_TRUE(target.OnlyPrivateFoldersBeside()) << "nothing anyone else can reach";
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  EXPECT_EQ(fs::status(target.Path()).permissions(), mode);

  const ProgramRun next = ProgramRun::Accepting(Huepatch(target.Dir(), "prog"));
  EXPECT_NE(next.Output().find("Removed .prog.huepatch-"), std::string::npos) << next.Screen();
  EXPECT_TRUE(next.Shows("PROG.EXE updated successfully")) << next.Screen();
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  EXPECT_EQ(fs::status(target.Path()).permissions(), mode);
}

}  // namespace
}  // namespace e2e
