// The replacement of a file by a complete copy, as an adversary tries it: killed at the
// moment a copy has a name, a new version moved over the name during the swap, a file with
// set-id bits and a capability that is not running. The name must hold the old file or the
// new one at every instant, each with all it carries; nothing another user can reach may
// stand beside it; the next run removes what a killed one left and says so.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/child_process.h"
#include "support/file_attributes.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

using testsupport::FileMetadata;
using testsupport::MetadataOf;

// The set-user-id bit, and the capability where this machine lets it be set (root, setcap).
void MakePrivileged(const Target& target) {
  ::chmod(target.Path().c_str(), 04755);
  testsupport::SetCapability(target.Path());
}

// The pid of the first child of pid (the tool under strace), or 0.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// `huepatch --set main=VALUE d/prog`, run from the folder above the target's as the issue's
// user did, under prefix.
Command SetMain(const Target& target, const std::string& value,
                std::vector<std::string> prefix = {}) {
  const fs::path dir(target.Dir());
  Command command;
  command.dir = dir.parent_path().string();
  command.arguments = {"--set", "main=" + value, (dir.filename() / "prog").string()};
  command.prefix = std::move(prefix);
  return command;
}

// What the name holds after a run that may have been killed: the old bytes or the new ones,
// whole, with all the file carried, and nothing another user can reach beside it. Then the
// next run removes what was left, says so, and writes.
void ExpectWholeAndCleanedUp(const Target& target, const FileMetadata& before, std::uint8_t value) {
  const Bytes now = ReadFile(target.Path());
  EXPECT_TRUE(now == target.Original() || now == target.With(0, value)) << "old or new, whole";
  EXPECT_EQ(MetadataOf(target.Path()), before) << "every bit kept";
  EXPECT_TRUE(target.OnlyPrivateFoldersBeside()) << "nothing anyone else can reach";
  const bool left = target.Entries().size() > 1;

  const ProgramRun next = ProgramRun::ToEnd(SetMain(target, "22"));
  EXPECT_EQ(next.status.code, 0) << next.Output();
  EXPECT_EQ(next.Output().find("Removed .prog.huepatch-") != std::string::npos, left)
      << next.Output();
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x22));
  EXPECT_EQ(MetadataOf(target.Path()), before);
}

// ---- Killed with a copy named: the reproductions, then their neighbours -------------

struct KillCase {
  const char* name;
  std::vector<std::string> strace;  // what delays the run; it is killed one second in
  bool killed_midway;  // the run is under way then (a run no longer making the call is done)
};

class KilledDuringTheReplacement : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledDuringTheReplacement, LeavesNothingRunnableAndLosesNoBit) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  MakePrivileged(target);
  const FileMetadata before = MetadataOf(target.Path());
  ProgramRun run;
  ASSERT_TRUE(run.Start(SetMain(target, "11", Strace("/dev/null", GetParam().strace))));
  std::this_thread::sleep_for(1s);
  if (const pid_t tool = ChildOf(run.Session().Pid())) ::kill(tool, SIGKILL);
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_EQ(target.Entries().size() > 1, GetParam().killed_midway) << "its private folder";
  ExpectWholeAndCleanedUp(target, before, 0x11);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, KilledDuringTheReplacement,
    ::testing::Values(KillCase{"RenameDelayed", HoldFirst("rename", Hold::kOnEntry), false},
                      KillCase{"LinkatDelayedOnExit", HoldFirst("linkat", Hold::kOnExit), true},
                      KillCase{"SwapDelayed", HoldFirst("renameat2", Hold::kOnEntry), true},
                      KillCase{"SwapDelayedOnExit", HoldFirst("renameat2", Hold::kOnExit), true},
                      KillCase{"CopyWriteDelayed", HoldFirst("pwrite64", Hold::kOnEntry), true},
                      KillCase{"ModeDelayedOnExit", HoldFirst("fchmod", Hold::kOnExit), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the folder takes no unnamed file (O_TMPFILE refused), the copy has a name from the
// start, inside the private folder: killed during the copy, nothing reachable stays either.
TEST(KilledDuringTheReplacement, WithoutUnnamedFilesLeavesNothingRunnable) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  MakePrivileged(target);
  const FileMetadata before = MetadataOf(target.Path());
  // Which openat is the copy's: the one with O_TMPFILE, counted in a clean traced run.
  testsupport::TempDir logs;
  ASSERT_TRUE(logs.Ok());
  Target probe(TargetKind::RunningProgram);
  ASSERT_TRUE(probe.Ok());
  MakePrivileged(probe);
  const std::string probe_log = logs.Sub("probe");
  ASSERT_EQ(ProgramRun::ToEnd(SetMain(probe, "11", Strace(probe_log, {"-e", "trace=openat"})))
                .status.code,
            0);
  int ordinal = 0, tmpfile = 0;
  std::ifstream in(probe_log);
  for (std::string line; std::getline(in, line) && tmpfile == 0;) {
    if (line.find("openat(") == std::string::npos) continue;
    ++ordinal;
    if (line.find("O_TMPFILE") != std::string::npos) tmpfile = ordinal;
  }
  ASSERT_GT(tmpfile, 0);

  ProgramRun run;
  ASSERT_TRUE(run.Start(
      SetMain(target, "11",
              Strace("/dev/null", {"-e", "trace=openat,pwrite64", "-e",
                                   "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(tmpfile),
                                   "-e", "inject=pwrite64:delay_enter=3s:when=1"}))));
  std::this_thread::sleep_for(1s);
  if (const pid_t tool = ChildOf(run.Session().Pid())) ::kill(tool, SIGKILL);
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_EQ(target.Entries().size(), 2u) << "the private folder with the named copy in it";
  ExpectWholeAndCleanedUp(target, before, 0x11);
}

// A file with set-id bits and a capability that no program runs from is replaced by a complete
// copy too (a write in place clears them, and a kill before they were set again lost them):
// killed right after the first write, it keeps every bit.
// One test a mode: the capability alone (0755) needs one to be set, which takes root
// (CAP_SETFCAP); without it the case is skipped and shows as skipped.
class PrivilegedFile : public ::testing::TestWithParam<mode_t> {};

TEST_P(PrivilegedFile, IsReplacedNotWrittenInPlace) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  const mode_t mode = GetParam();
  Target target(TargetKind::Program);
  ASSERT_TRUE(target.Ok());
  ::chmod(target.Path().c_str(), mode);
  const bool capability = testsupport::SetCapability(target.Path());
  if (mode == 0755 && !capability) {
    GTEST_SKIP() << "no capability could be set (needs root), so nothing privileged remains";
  }
  const FileMetadata before = MetadataOf(target.Path());
  ProgramRun run;
  ASSERT_TRUE(
      run.Start(SetMain(target, "11", Strace("/dev/null", HoldFirst("pwrite64", Hold::kOnExit)))));
  std::this_thread::sleep_for(1s);
  if (const pid_t tool = ChildOf(run.Session().Pid())) ::kill(tool, SIGKILL);
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original()) << "the first write is the copy's";
  ExpectWholeAndCleanedUp(target, before, 0x11);

  struct stat st {};
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  const ProgramRun plain = ProgramRun::ToEnd(SetMain(target, "33"));
  EXPECT_EQ(plain.status.code, 0) << plain.Output();
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  EXPECT_NE(st.st_ino, inode) << "replaced";
  EXPECT_EQ(MetadataOf(target.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrivilegedFile, ::testing::Values(04755, 06755, 0755),
                         [](const auto& info) {
                           return info.param == 04755   ? std::string("SetUserId")
                                  : info.param == 06755 ? std::string("SetUserAndGroupId")
                                                        : std::string("CapabilityAlone");
                         });

// The owner: a user without privileges, whose own 06755 file came out 0755 from a
// kill right after the write in place. Now the copy is the first thing written, and the
// kill leaves every bit; the next run, as the same user, removes the leftover and replaces.
TEST(PrivilegedFile, OfAnUnprivilegedOwnerKeepsItsSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user (setpriv)";
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::Program);
  ASSERT_TRUE(target.Ok());
  testsupport::TempDir bin;
  ASSERT_TRUE(bin.Ok());
  ASSERT_EQ(::chown(target.Dir().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  ASSERT_EQ(::chown(target.Path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  ASSERT_EQ(::chmod(target.Path().c_str(), 06755), 0);
  const FileMetadata before = MetadataOf(target.Path());

  Command killed = Unprivileged(SetMain(target, "11"), bin.Path());
  std::vector<std::string> prefix = Strace("/dev/null", HoldFirst("pwrite64", Hold::kOnExit));
  prefix.insert(prefix.end(), killed.prefix.begin(), killed.prefix.end());
  killed.prefix = prefix;
  ProgramRun run;
  ASSERT_TRUE(run.Start(killed));
  std::this_thread::sleep_for(1s);
  if (const pid_t tool = ChildOf(run.Session().Pid())) ::kill(tool, SIGKILL);
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  EXPECT_EQ(MetadataOf(target.Path()), before) << "06755 kept";
  ASSERT_EQ(target.Entries().size(), 2u) << "the copy's private folder";
  for (const std::string& name : target.Entries()) {
    if (name == "prog") continue;
    struct stat st {};
    ASSERT_EQ(::lstat(target.Sub(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, testsupport::kNobody);
  }

  struct stat st {};
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  const ProgramRun next = ProgramRun::ToEnd(Unprivileged(SetMain(target, "22"), bin.Path()));
  EXPECT_EQ(next.status.code, 0) << next.Output();
  EXPECT_NE(next.Output().find("Removed .prog.huepatch-"), std::string::npos) << next.Output();
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x22));
  EXPECT_EQ(MetadataOf(target.Path()), before);
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  EXPECT_NE(st.st_ino, inode) << "replaced, not written in place";
}

// ---- A new version moved over the name during the swap ---------------------------------------

struct UpgradeCase {
  const char* name;
  std::vector<std::string> strace;  // what holds the run while `mv newver prog` is made
  bool upgrade_during_the_write_back;
};

class UpgradedMeanwhile : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(UpgradedMeanwhile, TheNewVersionIsNeverDestroyed) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  const UpgradeCase& c = GetParam();
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  Bytes upgrade = target.Original();
  upgrade.insert(upgrade.begin(), {'n', 'e', 'w'});
  WriteFile(target.Sub("newver"), upgrade);
  ::chmod(target.Sub("newver").c_str(), 0755);

  ProgramRun run;
  ASSERT_TRUE(run.Start(SetMain(target, "11", Strace("/dev/null", c.strace))));
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(::rename(target.Sub("newver").c_str(), target.Path().c_str()), 0);  // mv newver prog
  ASSERT_TRUE(run.WaitEnd().ended);

  EXPECT_TRUE(ReadFile(target.Path()) == upgrade) << "the new version stands at the name";
  EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  if (c.upgrade_during_the_write_back) {
    std::string name = fs::path(target.Dir()).filename().string() + "/PROG.EXE";
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string line = "Error updating colors block in " + name;
    EXPECT_TRUE(run.Shows(line)) << run.Output();
    EXPECT_EQ(run.LineUnder(line),
              "Another file took the name while the copy was made; it stands there as it was");
    EXPECT_EQ(run.status.code, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UpgradedMeanwhile,
    ::testing::Values(
        // The reproduction: the run no longer renames, so it is done before the mv.
        UpgradeCase{"RenameDelayed", HoldFirst("rename", Hold::kOnEntry), false},
        UpgradeCase{"SwapDelayed", HoldFirst("renameat2", Hold::kOnEntry), true},
        UpgradeCase{"CopyDelayed", HoldFirst("fsync", Hold::kOnEntry), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The swap back itself fails (the upgrade came out of the name and cannot return): the
// upgrade is kept beside the file under a name the next run's clean-up leaves alone.
TEST(UpgradedMeanwhile, AnUpgradeThatCannotGoBackIsKeptThroughTheNextRun) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  Bytes upgrade = target.Original();
  upgrade.insert(upgrade.begin(), {'n', 'e', 'w'});
  WriteFile(target.Sub("newver"), upgrade);
  ::chmod(target.Sub("newver").c_str(), 0755);

  ProgramRun run;
  ASSERT_TRUE(run.Start(SetMain(target, "11",
                                Strace("/dev/null", {"-e", "trace=fsync,renameat2", "-e",
                                                     "inject=fsync:delay_enter=3s:when=1", "-e",
                                                     "inject=renameat2:error=EIO:when=2"}))));
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(::rename(target.Sub("newver").c_str(), target.Path().c_str()), 0);  // mv newver prog
  ASSERT_TRUE(run.WaitEnd().ended);
  EXPECT_EQ(run.status.code, 1) << run.Output();

  auto kept_upgrade = [&]() -> std::string {
    for (const std::string& entry : target.Entries()) {
      if (!entry.ends_with(".kept")) continue;
      const std::string copy = target.Sub(entry) + "/prog";
      if (ReadFile(copy) == upgrade) return entry;
    }
    return {};
  };
  const std::string kept = kept_upgrade();
  ASSERT_FALSE(kept.empty()) << "the upgrade stands in a kept folder";
  EXPECT_NE(run.Output().find(kept), std::string::npos) << "the reason names where it is";

  const ProgramRun next = ProgramRun::ToEnd(SetMain(target, "22"));
  EXPECT_EQ(next.status.code, 0) << next.Output();
  EXPECT_EQ(kept_upgrade(), kept) << "the next run's clean-up left the upgrade alone";
}

// ---- What a copy carries besides the bytes: the inode's flags and the file's holes -----------

// The reproduction: `chattr +d +A prog` on a running program, then one --set.
TEST(ReplacedFile, KeepsTheFlagsChattrSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set chattr flags on the test's file";
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  if (!testsupport::Quietly("chattr +d +A '" + target.Path() + "'")) {
    GTEST_SKIP() << "this file system keeps no chattr flags";
  }
  const FileMetadata before = MetadataOf(target.Path());
  ASSERT_EQ(before.flags & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
  struct stat st {};
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  const ProgramRun run = ProgramRun::ToEnd(SetMain(target, "11"));
  EXPECT_EQ(run.status.code, 0) << run.Output();
  ASSERT_EQ(::stat(target.Path().c_str(), &st), 0);
  EXPECT_NE(st.st_ino, inode) << "replaced";
  EXPECT_EQ(MetadataOf(target.Path()), before);
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11));
}

// The reproduction: a running program of 1 GiB, nearly all of it a hole; one --set
// must not fill the hole in.
TEST(ReplacedFile, KeepsItsHoles) {
  Target target(TargetKind::RunningProgram);
  ASSERT_TRUE(target.Ok());
  // The program's image, a hole up to 1 GiB, then the area: written anew, so the program is
  // started again from the sparse file.
  const Bytes image = ReadFile("/bin/sleep");
  const Bytes area = TargetBytes();
  const std::string path = target.Sub("sparse");
  WriteFile(path, image);
  constexpr off_t kGiB = off_t{1} << 30;
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, area.data(), area.size(), kGiB), static_cast<ssize_t>(area.size()));
    ::close(fd);
  }
  ::chmod(path.c_str(), 0755);
  testsupport::RunningProgram program;
  ASSERT_TRUE(program.Start(path));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_LT(before.st_blocks * 512, 16 << 20) << "the file system keeps holes";

  Command command = Huepatch(target.Dir(), "sparse");
  command.arguments = {"--set", "main=11", "sparse"};
  const ProgramRun run = ProgramRun::ToEnd(command, 60s);
  EXPECT_EQ(run.status.code, 0) << run.Output();
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced";
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_LE(after.st_blocks, before.st_blocks + 64) << "the hole stays a hole";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Bytes tail(area.size());
  ASSERT_EQ(::pread(fd, tail.data(), tail.size(), kGiB), static_cast<ssize_t>(tail.size()));
  Bytes head(image.size());
  ASSERT_EQ(::pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ::close(fd);
  EXPECT_TRUE(head == image);
  Bytes want = area;
  want[kAreaId.size() + Layout().head] = 0x11;
  EXPECT_TRUE(tail == want);
  EXPECT_TRUE(program.StillRunning());
}

}  // namespace
}  // namespace e2e
