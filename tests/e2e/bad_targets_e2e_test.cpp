// Targets and surroundings out of the ordinary, run as a user runs the tool: a sparse file
// past 4 GiB, a file changed under the open screen, a symbolic link, files the user may not
// write, odd names and terminals the tool cannot drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

ProgramRun AcceptIn(const std::string& dir, const std::string& argument,
                    std::function<void()> while_shown = {}) {
  return ProgramRun::Accepting(Huepatch(dir, argument), while_shown);
}

TEST(BadTargets, ASparseFileIsPatchedPastFourGibibytes) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.Sub("big");
  // The area 4 GiB + 4200 bytes in, within the last 4096 bytes: one read finds it.
  constexpr off_t kAreaAt = (off_t{1} << 32) + 4200;
  constexpr off_t kSize = (off_t{1} << 32) + 8192;
  const Bytes area = TargetBytes(Layout(0, 0));
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, kSize) != 0) {
      ::close(fd);
      GTEST_SKIP() << "no file of over 4 GiB here: " << std::strerror(errno);
    }
    ASSERT_EQ(::pwrite(fd, area.data(), area.size(), kAreaAt), static_cast<ssize_t>(area.size()));
    ::close(fd);
  }
  const ProgramRun run = AcceptIn(dir.Path(), "big");
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_TRUE(run.Shows("BIG.EXE updated successfully")) << run.Screen();
  EXPECT_EQ(run.status.code, 0);

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Bytes now(area.size());
  EXPECT_EQ(::pread(fd, now.data(), now.size(), kAreaAt), static_cast<ssize_t>(now.size()));
  struct stat st {};
  ::fstat(fd, &st);
  ::close(fd);
  EXPECT_EQ(std::string(now.begin(), now.begin() + kAreaId.size()), kAreaId);
  EXPECT_NE(now[kAreaId.size()], area[kAreaId.size()]) << "the first byte took the edit";
  EXPECT_EQ(Bytes(now.begin() + kAreaId.size() + 1, now.end()),
            Bytes(area.begin() + kAreaId.size() + 1, area.end()));
  EXPECT_EQ(st.st_size, kSize);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "still sparse: nothing but the block was written";
}

// The file changes while the screen is shown: nothing may be written to any file, and the
// run says so. A file renamed over the name is the user's file now; the one still open is no
// longer at the name and must not take the write either.
struct Change {
  const char* name;
  bool running;
  void (*apply)(const Target&);
  const char* reason;       // the line under the update's error line
  bool at_name;             // a file stands at the name afterwards
  bool opened_kept = true;  // the file opened keeps its bytes (the change is elsewhere)
};

class ChangedWhileShown : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedWhileShown, NothingIsWrittenAndTheRunSaysSo) {
  const Change& change = GetParam();
  Target target(PlainOrRunning(change.running));
  ASSERT_TRUE(target.Ok());
  // A second name for the file that is opened, to see it after it has left the name.
  ASSERT_EQ(::link(target.Path().c_str(), target.Sub("opened").c_str()), 0);
  Bytes at_name;
  const ProgramRun run = AcceptIn(target.Dir(), "prog", [&] {
    change.apply(target);
    at_name = ReadFile(target.Path());
  });
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_TRUE(run.Shows(std::string("Error updating colors block in PROG.EXE\r\n") + change.reason))
      << run.Screen();
  EXPECT_EQ(run.status.code, 1);
  EXPECT_EQ(fs::exists(target.Path()), change.at_name);
  if (change.at_name) {
    EXPECT_TRUE(ReadFile(target.Path()) == at_name) << "the file at the name";
  }
  if (change.opened_kept) {
    EXPECT_TRUE(ReadFile(target.Sub("opened")) == target.Original()) << "the file opened";
  }
  std::set<std::string> expected = {"opened"};
  if (change.at_name) expected.insert("prog");
  EXPECT_EQ(target.Entries(), expected);
}

// Another file with the very same bytes, renamed over the name: even then it is not written.
void ReplaceByCopy(const Target& t) {
  WriteFile(t.Sub("new"), t.Original());
  fs::rename(t.Sub("new"), t.Path());
}

constexpr char kChanged[] = "The file changed since it was read";
constexpr char kAnotherFile[] = "Another file stands at the name since the file was read";

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedWhileShown,
    ::testing::Values(
        Change{"truncated", false,  // inside the block
               [](const Target& t) { fs::resize_file(t.Path(), t.BlockOffset() + 30); }, kChanged,
               true, false},
        // The area whole and in its place, but the file is not the one that was searched.
        Change{"grown", false,
               [](const Target& t) { std::ofstream(t.Path(), std::ios::app) << "more"; }, kChanged,
               true, false},
        Change{"replaced", false, ReplaceByCopy, kAnotherFile, true},
        Change{"removed", false, [](const Target& t) { fs::remove(t.Path()); },
               "No such file or directory", false},
        Change{"running_program_replaced", true, ReplaceByCopy, kAnotherFile, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Through a symbolic link the file behind it is patched, in place or by replacement, and the
// link stays a link to it; the line under the outcome names the file written.
class SymbolicLink : public ::testing::TestWithParam<bool> {};

TEST_P(SymbolicLink, PatchesTheFileBehindIt) {
  Target target(PlainOrRunning(GetParam()));
  ASSERT_TRUE(target.Ok());
  fs::create_symlink("prog", target.Sub("link"));
  const ProgramRun run = AcceptIn(target.Dir(), "link");
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_TRUE(run.Shows("LINK.EXE updated successfully")) << run.Screen();
  EXPECT_EQ(run.LineUnder("LINK.EXE updated successfully"), "The file opened: " + target.Path())
      << run.Screen();
  EXPECT_EQ(run.status.code, 0);
  ASSERT_TRUE(fs::is_symlink(target.Sub("link")));
  EXPECT_EQ(fs::read_symlink(target.Sub("link")), "prog");
  const Bytes now = ReadFile(target.Path());
  EXPECT_EQ(now.size(), target.Original().size());
  EXPECT_NE(now, target.Original());
  EXPECT_EQ(target.Entries(), (std::set<std::string>{"link", "prog"}));
}

INSTANTIATE_TEST_SUITE_P(Targets, SymbolicLink, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "RunningProgram" : "PlainFile");
                         });

// Files the user may not write: the open fails before anything is shown, the file stays.
class NotWritable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bin_.Ok()); }
  Command Unprivileged(const Target& target) const {
    return e2e::Unprivileged(Huepatch(target.Dir(), "prog"), bin_.Path());
  }
  testsupport::TempDir bin_;
};

void ExpectInitFailedAndUnchanged(const ProgramRun& run, const Target& target,
                                  const std::string& reason) {
  EXPECT_FALSE(run.screen_shown);
  EXPECT_TRUE(run.Shows("Error initializing system\r\nPROG.EXE, then PROG: " + reason))
      << run.Screen();
  EXPECT_EQ(run.status.code, 1);
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

TEST_F(NotWritable, AReadOnlyFileOrARunningProgramInAReadOnlyDirectoryIsNotOpened) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running program, directory not writable" : "file mode 0444");
    Target target(PlainOrRunning(running));
    ASSERT_TRUE(target.Ok());
    // The file for everyone to write when it is running: only the directory refuses then.
    fs::permissions(target.Path(), running ? fs::perms::all
                                           : fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
    fs::permissions(target.Dir(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    if (::getuid() != 0 && running) {
      fs::permissions(target.Dir(), fs::perms::owner_write, fs::perm_options::remove);
    }
    const ProgramRun run = ProgramRun::Accepting(Unprivileged(target));
    ExpectInitFailedAndUnchanged(
        run, target,
        running ? "The program is running, and its folder takes no copy to replace it: "
                  "Permission denied"
                : "Permission denied");
    fs::permissions(target.Dir(), fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(NotWritable, AFileOnAReadOnlyMountIsNotOpened) {
  Target target;
  ASSERT_TRUE(target.Ok());
  // The directory bound over itself read-only, in a mount namespace of the run's own.
  const std::string remount =
      "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\"";
  const std::string probe = "unshare -m --propagation private sh -c '" + remount + "' " +
                            target.Dir() + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    GTEST_SKIP() << "no mount namespace with a read-only bind mount here (needs CAP_SYS_ADMIN)";
  }
  Command command = Huepatch(target.Dir(), "prog");
  // The working directory is taken again inside the read-only mount.
  command.prefix = {"unshare",
                    "-m",
                    "--propagation",
                    "private",
                    "sh",
                    "-c",
                    remount + " && cd \"$0\" && exec \"$@\"",
                    target.Dir()};
  const ProgramRun run = ProgramRun::Accepting(command);
  ExpectInitFailedAndUnchanged(run, target, "Read-only file system");
}

// Odd names: the line shows the name as the name rules make it (cut to 79 characters, upper
// case, invalid UTF-8 kept), with any character that would act on the terminal as "?".
struct NameCase {
  const char* what;
  std::string argument;
  std::string file;  // the file the name finds
  std::string shown;
  bool cut = false;  // the line names it cut: the next line gives its whole name
};

TEST(OddNames, TheLineShowsTheNameAndNothingActsOnTheTerminal) {
  const NameCase cases[] = {
      {"300 characters", std::string(200, 'a') + "/" + std::string(99, 'b'),
       std::string(200, 'a') + "/" + std::string(99, 'b'), std::string(79, 'A'), true},
      {"control characters", "ctl\x01\x1b[2m\nx", "ctl\x01\x1b[2m\nx", "CTL??[2M?X.EXE"},
      {"C1 control as a byte",
       "c1\x9b"
       "2m",
       "c1\x9b"
       "2m",
       "C1?2M.EXE"},
      {"C1 control as UTF-8",
       "c1\xc2\x9b"
       "2m",
       "c1\xc2\x9b"
       "2m",
       "C1?2M.EXE"},
      {"invalid UTF-8", "bad\xff\xfe\xc3", "bad\xff\xfe\xc3", "BAD\xff\xfe\xc3.EXE"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    fs::create_directories(fs::path(dir.Sub(c.file)).parent_path());
    WriteFile(dir.Sub(c.file), testsupport::ToBytes("no area in here"));
    const ProgramRun run = ProgramRun::ToEnd(Huepatch(dir.Path(), c.argument));
    ASSERT_TRUE(run.status.ended);
    EXPECT_FALSE(run.status.signalled);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.Output(), "Unable to open " + c.shown +
                                " for configuration\r\nNo configuration area in 15 bytes\r\n" +
                                (c.cut ? "The file's whole name: " + c.file + "\r\n" : ""));
  }
}

// Files of the kernel's own pass for regular files: they are refused at the open, with the
// reason under the line, and never written.
TEST(KernelFiles, AreRefusedWithTheReason) {
  struct Case {
    const char* path;
    const char* place;
  };
  int tried = 0;
  for (const Case& c : {Case{"/proc/sys/vm/drop_caches", "/proc"},
                        Case{"/sys/kernel/mm/transparent_hugepage/enabled", "/sys"}}) {
    if (!fs::is_regular_file(c.path)) continue;
    SCOPED_TRACE(c.path);
    ++tried;
    const ProgramRun run = AcceptIn("/", c.path);
    ASSERT_TRUE(run.status.ended);
    EXPECT_FALSE(run.screen_shown);
    EXPECT_EQ(run.status.code, 1);
    std::string name;  // as the name rules make it
    for (const char* p = c.path; *p != '\0'; ++p) name += static_cast<char>(std::toupper(*p));
    EXPECT_EQ(run.Output(), "Error initializing system\r\n" + name + ".EXE, then " + name +
                                ": The file is on " + c.place +
                                ", which holds the kernel's own state, not files to patch\r\n");
  }
  if (tried == 0) GTEST_SKIP() << "no /proc or /sys files here";
}

// A name that leads through /proc to a file elsewhere, for every option: the two
// (--set on /proc/self/exe, --from /proc/self/exe), then the window, --list and a symbolic
// link. The tool run is a copy, so that nothing could touch the build's own file.
TEST(KernelFiles, ANameThroughProcIsRefusedForEveryOption) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string tool = dir.Sub("huepatch");
  fs::copy_file(HUEPATCH_BINARY, tool);
  const Bytes image = ReadFile(tool);
  const Bytes original = TargetBytes();
  WriteFile(dir.Sub("prog"), original);
  fs::create_symlink("/proc/self/exe", dir.Sub("exe"));
  const std::string refused =
      ": The file is on /proc, which holds the kernel's own state, not files to patch";
  const std::string self = "/PROC/SELF/EXE.EXE, then /PROC/SELF/EXE" + refused;
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"--set", "main=11", "/proc/self/exe"}, self},
      {{"--from", "/proc/self/exe", "prog"}, self},
      {{"/proc/self/exe"}, self},
      {{"--list", "/proc/self/exe"}, self},
      {{"--set", "main=11", "exe"}, "EXE.EXE, then EXE" + refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Command command = Huepatch(dir.Path(), "");
    command.binary = tool;
    command.arguments = c.arguments;
    const ProgramRun run = ProgramRun::ToEnd(command);
    ASSERT_TRUE(run.status.ended);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.Output(), "Error initializing system\r\n" + c.reason + "\r\n");
    EXPECT_TRUE(ReadFile(tool) == image);
    EXPECT_TRUE(ReadFile(dir.Sub("prog")) == original);
    EXPECT_EQ(testsupport::Entries(dir.Path()), (std::set<std::string>{"exe", "huepatch", "prog"}));
  }
}

// The line keeps the name cut to 79 characters, but the file opened is the one named: in a
// folder of 74 characters, DIR/PROGTEST.EXE cut is DIR/PROG, which names another file.
TEST(LongNames, TheFileNamedIsTheFilePatched) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string folder = std::string(30, 'f') + "/" + std::string(43, 'g');
  ASSERT_EQ(folder.size(), 74u);
  fs::create_directories(dir.Sub(folder));
  const Bytes original = TargetBytes();
  WriteFile(dir.Sub(folder + "/prog"), original);
  WriteFile(dir.Sub(folder + "/progtest"), original);

  const ProgramRun run = AcceptIn(dir.Path(), folder + "/progtest");
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  std::string cut;
  for (char ch : folder + "/PROG") cut += static_cast<char>(std::toupper(ch));
  EXPECT_TRUE(run.Shows(cut + " updated successfully")) << run.Screen();
  // The line under it names the file by its whole name, since the cut one is another file's.
  EXPECT_EQ(run.LineUnder(cut + " updated successfully"),
            "The file's whole name: " + folder + "/progtest");
  EXPECT_EQ(run.status.code, 0);
  EXPECT_TRUE(ReadFile(dir.Sub(folder + "/prog")) == original) << "the other file stays";
  const Bytes patched = ReadFile(dir.Sub(folder + "/progtest"));
  EXPECT_EQ(patched.size(), original.size());
  EXPECT_TRUE(patched != original) << "the file named takes the edit";

  // --set, and a line with a reason under it: the whole name comes after the reason.
  Command set = Huepatch(dir.Path(), "");
  set.arguments = {"--set", "main=11", folder + "/progtest"};
  const ProgramRun by_option = ProgramRun::ToEnd(set);
  EXPECT_EQ(by_option.LineUnder(cut + " updated successfully"),
            "The file's whole name: " + folder + "/progtest");
  WriteFile(dir.Sub(folder + "/progtest"), testsupport::ToBytes("no area"));
  const ProgramRun no_area = ProgramRun::ToEnd(set);
  EXPECT_EQ(no_area.LineUnder("No configuration area in 7 bytes"),
            "The file's whole name: " + folder + "/progtest")
      << no_area.Output();
}

// A terminal the tool cannot drive: one line, exit code 1, nothing drawn, the target as it was.
TEST(Undrivable, OneLineAndTheTargetStays) {
  const char* terms[] = {nullptr, "dumb", "no-such-terminal-type"};
  for (const char* term : terms) {
    SCOPED_TRACE(term ? term : "TERM unset");
    Target target;
    ASSERT_TRUE(target.Ok());
    const auto stamp = fs::last_write_time(target.Path());
    Command command = Huepatch(target.Dir(), "prog");
    command.terminal.env = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    if (term) command.terminal.env.push_back(std::string("TERM=") + term);
    const ProgramRun run = ProgramRun::ToEnd(command);
    ASSERT_TRUE(run.status.ended);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.Output().find('\x1b'), std::string::npos) << "nothing drawn";
    EXPECT_TRUE(run.Output().ends_with("\r\n"));
    EXPECT_EQ(run.Output().find('\n'), run.Output().size() - 1) << "one line: " << run.Output();
    EXPECT_NE(run.Output().find("TERM"), std::string::npos) << run.Output();
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
    EXPECT_EQ(fs::last_write_time(target.Path()), stamp);
  }
}

}  // namespace
}  // namespace e2e
