// Folders other users may write, as /tmp (sticky, writable by all): what another user puts
// there is never followed, written or removed by a run. The other user is real: nobody makes
// its entries through runuser, and the machine's fs.protected_symlinks may be 0, so the tool
// alone stands between a root run and another user's link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "colors/config_area.h"
#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/child_process.h"
#include "support/running_program.h"

namespace e2e {
namespace {

// Runs a shell script as the user nobody, as another user of the machine would.
bool AsNobody(const std::string& script) {
  const std::string command = "runuser -u nobody -- sh -c " + ShellQuoted(script) + " 2>&1";
  return std::system(command.c_str()) == 0;
}

// Where the main pair's colour byte stands in TargetBytes().
std::size_t MainColorOffset() {
  return Layout().head + kAreaId.size() + 2 * colors::kEditedPairs[0].pair;
}

Bytes WithMain(std::uint8_t value) {
  Bytes bytes = TargetBytes();
  bytes[MainColorOffset()] = value;
  return bytes;
}

// `huepatch --set main=VALUE name` from folder dir, with no terminal: its lines on standard
// error.
Command SetMainIn(const std::string& dir, const std::string& value, const std::string& name,
                  std::vector<std::string> prefix = {}) {
  Command command;
  command.dir = dir;
  command.arguments = {"--set", "main=" + value, name};
  command.prefix = std::move(prefix);
  command.no_terminal = true;
  return command;
}

// A folder for each test, open to others: home/prog, root's file that a link may lead to, and
// pub (mode 1777, root's) with a file prog of root's in it.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make entries as another user (runuser)";
    ASSERT_TRUE(base_.Ok());
    OpenToOthers(base_.Path());
    ASSERT_EQ(::mkdir(Home().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Pub().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Pub().c_str(), 01777), 0);
    WriteFile(Home() + "/prog", TargetBytes());
    WriteFile(Pub() + "/prog", TargetBytes());
  }

  std::string Home() const { return base_.Sub("home"); }
  std::string Pub() const { return base_.Sub("pub"); }
  ProgramRun Set(const std::string& value, const std::string& name) const {
    return ProgramRun::ToEnd(SetMainIn(base_.Path(), value, name));
  }
  // The reason line for nobody's link pub/NAME, which is not followed.
  std::string NobodysLink(const std::string& name) const {
    return Pub() + "/" + name +
           " is a symbolic link of nobody in a folder anyone may write, followed only for its "
           "owner or the folder's";
  }
  // The run ended with exit code 1 and these lines, no file written.
  void ExpectRefused(const ProgramRun& run, const std::string& lines) const {
    ASSERT_TRUE(run.status.ended);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_EQ(run.Stderr(), lines);
    ExpectBothAsTheyWere();
  }
  // Neither file was written.
  void ExpectBothAsTheyWere() const {
    EXPECT_TRUE(ReadFile(Home() + "/prog") == TargetBytes()) << "home/prog written";
    EXPECT_TRUE(ReadFile(Pub() + "/prog") == TargetBytes()) << "pub/prog written";
  }

  testsupport::TempDir base_;
};

// nobody puts a link where root's run looks first (PROG.EXE, then PROG): the run opens
// nothing and says which link it did not follow; no file is written.
TEST_F(SharedFolder, AnotherUsersLinkToARootFileIsNotFollowed) {
  ASSERT_TRUE(AsNobody("ln -s " + Home() + "/prog " + Pub() + "/Prog.Exe"));
  ExpectRefused(Set("11", "pub/prog"),
                "Error initializing system\nPUB/PROG.EXE: " + NobodysLink("Prog.Exe") + "\n");
  struct stat st {};
  ASSERT_EQ(::lstat((Pub() + "/Prog.Exe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it was";
}

// The neighbours: a link at any step of the name, links that the rule lets through (and then
// a line names the file written), another spelling, another hard link.
struct LinkCase {
  const char* name;
  std::function<bool(const SharedFolder& f, const std::string& home, const std::string& pub)>
      arrange;
  const char* argument;
  const char* refused_because;  // a part of the reason line; null: the run writes
  const char* written;          // the file written, under the test's folder; null: none
};

class LinksInASharedFolder : public SharedFolder, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinksInASharedFolder, AreFollowedOnlyByTheRule) {
  const LinkCase& c = GetParam();
  ASSERT_TRUE(c.arrange(*this, Home(), Pub()));
  const ProgramRun run = Set("11", c.argument);
  ASSERT_TRUE(run.status.ended);
  if (c.refused_because != nullptr) {
    EXPECT_EQ(run.status.code, 1);
    EXPECT_TRUE(run.Stderr().starts_with("Error initializing system\n")) << run.Stderr();
    EXPECT_NE(run.Stderr().find(c.refused_because), std::string::npos) << run.Stderr();
    ExpectBothAsTheyWere();
    return;
  }
  EXPECT_EQ(run.status.code, 0) << run.Stderr();
  const std::string written = base_.Sub(c.written);
  EXPECT_NE(run.Stderr().find(" updated successfully\nThe file opened: " + written + "\n"),
            std::string::npos)
      << run.Stderr();
  EXPECT_TRUE(ReadFile(written) == WithMain(0x11));
  for (const std::string& other : {Home() + "/prog", Pub() + "/prog"}) {
    if (other != written) {
      EXPECT_TRUE(ReadFile(other) == TargetBytes()) << other;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksInASharedFolder,
    ::testing::Values(
        LinkCase{"AFolderOnTheWay",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return AsNobody("ln -s " + home + " " + pub + "/Sub");
                 },
                 "pub/sub/prog", "/pub/Sub is a symbolic link of nobody", nullptr},
        LinkCase{"BehindTheCallersOwnLink",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return AsNobody("ln -s " + home + "/prog " + pub + "/theirs") &&
                          ::symlink("theirs", (pub + "/Mine.exe").c_str()) == 0;
                 },
                 "pub/mine", "/pub/theirs is a symbolic link of nobody", nullptr},
        LinkCase{"ALinkWithinTheLinksTarget",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return AsNobody("ln -s " + home + "/prog " + pub + "/theirs") &&
                          ::symlink((pub + "/theirs").c_str(), (home + "/Mine.exe").c_str()) == 0;
                 },
                 "home/mine", "/pub/theirs is a symbolic link of nobody", nullptr},
        LinkCase{"AnotherHardLink",
                 // What nobody makes where the system lets anyone link any file.
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return ::link((home + "/prog").c_str(), (pub + "/Prog.Exe").c_str()) == 0;
                 },
                 "pub/prog", "/pub/Prog.Exe has 1 other hard link", nullptr},
        LinkCase{"TheCallersOwnLink",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return ::symlink((home + "/prog").c_str(), (pub + "/Mine.exe").c_str()) == 0;
                 },
                 "pub/mine", nullptr, "home/prog"},
        LinkCase{"TheFolderOwnersLink",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return AsNobody("mkdir -m 1777 " + pub + "/theirs && ln -s " + home + "/prog " +
                                   pub + "/theirs/prog");
                 },
                 "pub/theirs/prog", nullptr, "home/prog"},
        LinkCase{"ALinkInAFolderThatIsNotSticky",
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return ::mkdir((pub + "/open").c_str(), 0777) == 0 &&
                          ::chmod((pub + "/open").c_str(), 0777) == 0 &&
                          AsNobody("ln -s " + home + "/prog " + pub + "/open/prog");
                 },
                 "pub/open/prog", nullptr, "home/prog"},
        LinkCase{"AnotherSpelling",
                 // nobody's own file wins over root's pub/prog: the line says which was taken.
                 [](const SharedFolder&, const std::string& home, const std::string& pub) {
                   return AsNobody("cp " + home + "/prog " + pub + "/Prog.Exe");
                 },
                 "pub/prog", nullptr, "pub/Prog.Exe"}),
    [](const auto& info) { return std::string(info.param.name); });

// fs.protected_hardlinks set to 0 for the object's life, as many systems have it: anyone may then
// link any file they can see.
class AnyoneMayLink {
 public:
  AnyoneMayLink() {
    const Bytes was = ReadFile(kSetting);
    was_.assign(was.begin(), was.end());
    ok_ = !was_.empty() && Set("0");
  }
  ~AnyoneMayLink() {
    if (ok_) Set(was_);
  }
  AnyoneMayLink(const AnyoneMayLink&) = delete;
  AnyoneMayLink& operator=(const AnyoneMayLink&) = delete;
  bool Ok() const { return ok_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  static bool Set(const std::string& value) {
    std::ofstream out(kSetting);
    out << value;
    out.close();
    return !out.fail();
  }
  std::string was_;
  bool ok_ = false;
};

// Root's run finds nobody's own file pub/theirs and looks at it; before the open, nobody puts a
// hard link of root's home/prog at that name. What was opened is refused all the same.
TEST_F(SharedFolder, AHardLinkPutInBeforeTheOpenIsRefused) {
  const AnyoneMayLink anyone;
  if (!anyone.Ok()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  ASSERT_TRUE(AsNobody("cp " + Home() + "/prog " + Pub() + "/theirs"));
  testsupport::TempDir logs;
  ASSERT_TRUE(logs.Ok());
  const std::string log = logs.Sub("log");
  // Stopped after its last look before the open: the sixth newfstatat in pub (the entry and the
  // listing for each name the rules try, then the walk's look and the open's).
  std::vector<std::string> strace = {"-P", Pub()};
  for (const std::string& option : StopAt("newfstatat", "6")) strace.push_back(option);
  ProgramRun run;
  ASSERT_TRUE(run.Start(SetMainIn(base_.Path(), "11", "pub/theirs", Strace(log, strace))));
  const pid_t stopped = WaitStoppedByStrace(run.Session(), log);
  ASSERT_GT(stopped, 0) << "the run never looked at pub/theirs";
  // (The sticky bit keeps nobody from moving a link of root's file; it may unlink its own.)
  ASSERT_TRUE(AsNobody("rm " + Pub() + "/theirs && ln " + Home() + "/prog " + Pub() + "/theirs"));
  ASSERT_EQ(::kill(stopped, SIGCONT), 0);
  run.WaitEnd();
  ExpectRefused(run, "Error initializing system\nPUB/THEIRS.EXE, then PUB/THEIRS: " + Pub() +
                         "/theirs has 1 other hard link and stands in a folder anyone may write, "
                         "where another user may have linked it\n");
}

// A look that --load reads is not taken through another user's link either: root's own
// look, which nobody may not read, gives no pairs to pub/prog.
TEST_F(SharedFolder, AnotherUsersLinkToALookIsNotFollowed) {
  const std::string look = Home() + "/look";
  WriteFile(look, testsupport::ToBytes("4F 0F Main Screen Text\n"));
  ASSERT_EQ(::chmod(look.c_str(), 0600), 0);
  ASSERT_TRUE(AsNobody("ln -s " + look + " " + Pub() + "/look"));
  Command command = SetMainIn(base_.Path(), "11", "pub/prog");
  command.arguments = {"--load", "pub/look", "pub/prog"};
  ExpectRefused(ProgramRun::ToEnd(command),
                "Cannot read the look pub/look: Permission denied\n" + NobodysLink("look") + "\n");
}

// The rule holds at the write-back's open too, not only at the start: a link that passed then
// but is another user's by the time of the write (lchown stands for nobody's doing) stops it.
TEST_F(SharedFolder, TheWriteBacksOpenWalksTheNameAgain) {
  ASSERT_EQ(::symlink((Home() + "/prog").c_str(), (Pub() + "/Prog.Exe").c_str()), 0);
  Command command = Huepatch(base_.Path(), "pub/prog");
  const ProgramRun run = ProgramRun::Accepting(command, [&] {
    ASSERT_EQ(::lchown((Pub() + "/Prog.Exe").c_str(), testsupport::kNobody, testsupport::kNobody),
              0);
  });
  ASSERT_TRUE(run.screen_shown) << run.Screen();
  EXPECT_EQ(run.status.code, 1);
  EXPECT_EQ(run.LineUnder("Error updating colors block in PUB/PROG.EXE"), NobodysLink("Prog.Exe"))
      << run.Screen();
  ExpectBothAsTheyWere();
}

// nobody makes entries named as a killed run's folders beside root's file: each stays with
// what it holds, and a line says what it is; only root's own leftover goes.
TEST_F(SharedFolder, AnotherUsersLookalikesStayWithWhatTheyHold) {
  const std::string pub = Pub() + "/";
  ASSERT_TRUE(AsNobody(
      "mkdir " + pub + ".prog.huepatch-CCCCCC && echo a > " + pub +
      ".prog.huepatch-CCCCCC/one && echo b > " + pub +
      ".prog.huepatch-CCCCCC/prog && mkdir -m 0755 " + pub + ".prog.huepatch-DDDDDD && echo c > " +
      pub + ".prog.huepatch-EEEEEE && chmod 4755 " + pub + ".prog.huepatch-EEEEEE && ln -s /etc " +
      pub + ".prog.huepatch-LLLLLL && mkfifo " + pub + ".prog.huepatch-FFFFFF && mkdir " + pub +
      ".prog.huepatch-KKKKKK.kept"));
  // A leftover of root's own: its private folder with the copy.
  ASSERT_EQ(::mkdir((pub + ".prog.huepatch-RRRRRR").c_str(), 0700), 0);
  WriteFile(pub + ".prog.huepatch-RRRRRR/prog", TargetBytes());
  const std::set<std::string> before = testsupport::Entries(Pub());

  const ProgramRun run = Set("11", "pub/prog");
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 0) << run.Stderr();
  const std::string err = run.Stderr();
  auto left = [](const std::string& name, const std::string& what) {
    return "Left " + name + " alone: " + what + ", not what a killed run leaves\n";
  };
  for (const std::string& line :
       {std::string("Removed .prog.huepatch-RRRRRR, which a killed run left beside the file\n"),
        left(".prog.huepatch-CCCCCC", "a folder of nobody"),
        left(".prog.huepatch-DDDDDD", "a folder of nobody"),
        left(".prog.huepatch-EEEEEE", "a regular file"),
        left(".prog.huepatch-LLLLLL", "a symbolic link"), left(".prog.huepatch-FFFFFF", "a FIFO"),
        std::string("PUB/PROG.EXE updated successfully\n")}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << " in:\n" << err;
  }
  EXPECT_EQ(err.find("KKKKKK"), std::string::npos) << err;
  std::set<std::string> after = before;
  after.erase(".prog.huepatch-RRRRRR");
  EXPECT_EQ(testsupport::Entries(Pub()), after);
  EXPECT_EQ(testsupport::Entries(pub + ".prog.huepatch-CCCCCC"),
            (std::set<std::string>{"one", "prog"}));
  struct stat st {};
  ASSERT_EQ(::stat((pub + ".prog.huepatch-EEEEEE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  EXPECT_TRUE(ReadFile(Pub() + "/prog") == WithMain(0x11));
}

// The same rule for a run of nobody's: its own killed run's folder goes, root's stays.
TEST_F(SharedFolder, AnUnprivilegedRunTakesOnlyItsOwnLeftover) {
  const std::string pub = Pub() + "/";
  ASSERT_TRUE(AsNobody("cp " + Home() + "/prog " + pub + "theirs && mkdir -m 0700 " + pub +
                       ".theirs.huepatch-NNNNNN"));
  ASSERT_EQ(::mkdir((pub + ".theirs.huepatch-RRRRRR").c_str(), 0700), 0);
  testsupport::TempDir bin;
  ASSERT_TRUE(bin.Ok());
  const ProgramRun run =
      ProgramRun::ToEnd(Unprivileged(SetMainIn(base_.Path(), "11", "pub/theirs"), bin.Path()));
  ASSERT_TRUE(run.status.ended);
  EXPECT_EQ(run.status.code, 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(),
            "Removed .theirs.huepatch-NNNNNN, which a killed run left beside the file\n"
            "Left .theirs.huepatch-RRRRRR alone: a folder of root, not what a killed run leaves\n"
            "PUB/THEIRS.EXE updated successfully\n");
  EXPECT_TRUE(ReadFile(pub + "theirs") == WithMain(0x11));
  EXPECT_EQ(testsupport::Entries(Pub()),
            (std::set<std::string>{"prog", "theirs", ".theirs.huepatch-RRRRRR"}));
}

// ---- Two runs on one file ----------------------------------------------------------------

// strace holding a run 3 s between making its private folder and locking it: at its second
// flock (the first is the file's lock).
std::vector<std::string> HeldBeforeItLocksItsFolder() {
  return {"strace", "-o", "/dev/null", "-e", "inject=flock:delay_enter=3s:when=2"};
}

// Waits (at most 5 s) until cond holds.
bool Await(const std::function<bool()>& cond) {
  for (int i = 0; i < 500; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A set-user-id file, so that each run replaces it and makes a private folder.
class TwoRunsOnOneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
    ASSERT_TRUE(dir_.Ok());
    WriteFile(dir_.Sub("prog"), TargetBytes());
    ASSERT_EQ(::chmod(dir_.Sub("prog").c_str(), 04755), 0);
  }
  bool PrivateFolderStands() const {
    for (const std::string& entry : testsupport::Entries(dir_.Path())) {
      if (entry.starts_with(".prog.huepatch-")) return true;
    }
    return false;
  }
  void ExpectTheEnd(std::uint8_t main) const {
    EXPECT_EQ(testsupport::Entries(dir_.Path()), std::set<std::string>{"prog"});
    EXPECT_TRUE(ReadFile(dir_.Sub("prog")) == WithMain(main));
    struct stat st {};
    ASSERT_EQ(::stat(dir_.Sub("prog").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 04755u);
  }
  testsupport::TempDir dir_;
};

// Run A is held between making its private folder and locking it (its second flock); run B
// on the same file meanwhile must not take A's live folder for a killed run's. A writes; B,
// which read the file A replaced, says so and writes nothing.
TEST_F(TwoRunsOnOneFile, ALiveFolderIsNeverTakenForALeftover) {
  ProgramRun a;
  ASSERT_TRUE(a.Start(SetMainIn(dir_.Path(), "11", "prog", HeldBeforeItLocksItsFolder())));
  ASSERT_TRUE(Await([&] { return PrivateFolderStands(); })) << "A made no private folder";
  const ProgramRun b = ProgramRun::ToEnd(SetMainIn(dir_.Path(), "22", "prog"));
  a.WaitEnd();
  ASSERT_TRUE(a.status.ended);
  EXPECT_EQ(a.status.code, 0) << a.Stderr();
  EXPECT_EQ(a.Stderr(), "PROG.EXE updated successfully\n");
  EXPECT_EQ(b.Stderr().find("Removed"), std::string::npos) << b.Stderr();
  EXPECT_EQ(b.status.code, 1) << b.Stderr();
  EXPECT_NE(b.Stderr().find("Error updating colors block in PROG.EXE\n"), std::string::npos)
      << b.Stderr();
  ExpectTheEnd(0x11);
}

// The same hold, but an upgrade is moved onto the name meanwhile: run B, on the upgrade, holds a
// lock of its own and may take A's folder, not yet locked, for a killed run's. A then makes
// another, and its swap brings B's file out of the name: back it goes, and A says so.
TEST_F(TwoRunsOnOneFile, AFolderTakenBeforeItWasLockedIsMadeAnew) {
  ProgramRun a;
  ASSERT_TRUE(a.Start(SetMainIn(dir_.Path(), "11", "prog", HeldBeforeItLocksItsFolder())));
  ASSERT_TRUE(Await([&] { return PrivateFolderStands(); })) << "A made no private folder";
  WriteFile(dir_.Sub("prog.new"), TargetBytes());
  ASSERT_EQ(::chmod(dir_.Sub("prog.new").c_str(), 04755), 0);
  ASSERT_EQ(::rename(dir_.Sub("prog.new").c_str(), dir_.Sub("prog").c_str()), 0);
  const ProgramRun b = ProgramRun::ToEnd(SetMainIn(dir_.Path(), "22", "prog"));
  a.WaitEnd();
  ASSERT_TRUE(a.status.ended && b.status.ended);
  EXPECT_EQ(b.status.code, 0) << b.Stderr();
  EXPECT_EQ(a.status.code, 1) << a.Stderr();
  EXPECT_EQ(a.Stderr(),
            "Error updating colors block in PROG.EXE\n"
            "Another file took the name while the copy was made; it stands there as it was\n");
  ExpectTheEnd(0x22);
}

// Run A is held after its copy took the file's place, before its folder (with the old file)
// is gone. Run B, started on the new file then, waits for A, whose copy is locked from the
// start, and then writes: no live folder is ever in its way.
TEST_F(TwoRunsOnOneFile, ARunStartedAfterTheSwapWaitsForTheFolderToGo) {
  struct stat original {};
  ASSERT_EQ(::stat(dir_.Sub("prog").c_str(), &original), 0);
  ProgramRun a;
  ASSERT_TRUE(a.Start(
      SetMainIn(dir_.Path(), "11", "prog",
                {"strace", "-o", "/dev/null", "-e", "inject=unlinkat:delay_enter=3s:when=1"})));
  ASSERT_TRUE(Await([&] {
    struct stat now {};
    return ::stat(dir_.Sub("prog").c_str(), &now) == 0 && now.st_ino != original.st_ino;
  })) << "A never swapped";
  ASSERT_TRUE(PrivateFolderStands());
  const ProgramRun b = ProgramRun::ToEnd(SetMainIn(dir_.Path(), "22", "prog"));
  a.WaitEnd();
  EXPECT_EQ(a.status.code, 0) << a.Stderr();
  EXPECT_EQ(a.Stderr(), "PROG.EXE updated successfully\n");
  EXPECT_EQ(b.status.code, 0) << b.Stderr();
  EXPECT_TRUE(b.Stderr().starts_with("Waiting for a lock on PROG.EXE, held by ")) << b.Stderr();
  EXPECT_EQ(b.Stderr().find("Removed"), std::string::npos) << b.Stderr();
  EXPECT_EQ(b.Stderr().find("Left"), std::string::npos) << b.Stderr();
  ExpectTheEnd(0x22);
}

// ---- A lock that guards a file no longer at the name -----------------------------------------

// A running program's run B opened the file, then an upgrade was moved onto the name and
// started. B's lock guards the old file, so no other run waits for it: B must find that the name
// leads elsewhere before it touches anything beside it. Run A, on the upgrade, is held between
// making its private folder and locking it (its second flock) while B goes on; A writes, B says
// the file changed and removes nothing. As root, and as nobody on a file and folder of its own.
class AStaleLock : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
    if (GetParam() && ::geteuid() != 0) GTEST_SKIP() << "needs root, to run as nobody (setpriv)";
    ASSERT_TRUE(target_.Ok());
    ASSERT_TRUE(logs_.Ok() && bin_.Ok());
    std::filesystem::permissions(logs_.Path(), std::filesystem::perms::all);
    if (GetParam()) {
      ASSERT_EQ(::chown(target_.Dir().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
      ASSERT_EQ(::chown(target_.Path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
      ASSERT_EQ(::chmod(target_.Path().c_str(), 0744), 0);
    }
  }
  // `--set main=VALUE prog` as the case's user, under strace with these options.
  Command SetMain(const std::string& value, const std::vector<std::string>& strace) {
    Command command = SetMainIn(target_.Dir(), value, "prog");
    if (GetParam()) command = Unprivileged(command, bin_.Path());
    command.prefix.insert(command.prefix.end(), strace.begin(), strace.end());
    // LeakSanitizer cannot work under a tracer, which the launcher sees only when it is first.
    AddAsanOption(command.terminal.env, "detect_leaks=0");
    return command;
  }
  // What an upgrade does: a new file with the same bytes moved onto the name, then started.
  bool Upgrade() {
    const std::string fresh = target_.Sub("prog.new");
    WriteFile(fresh, target_.Original());
    struct stat st {};
    return ::stat(target_.Path().c_str(), &st) == 0 &&
           ::chown(fresh.c_str(), st.st_uid, st.st_gid) == 0 &&
           ::chmod(fresh.c_str(), st.st_mode & 07777) == 0 &&
           ::rename(fresh.c_str(), target_.Path().c_str()) == 0 && upgrade_.Start(target_.Path());
  }
  bool PrivateFolderStands() const {
    for (const std::string& entry : target_.Entries()) {
      if (entry.starts_with(".prog.huepatch-")) return true;
    }
    return false;
  }

  Target target_{TargetKind::RunningProgram};
  testsupport::TempDir logs_;
  testsupport::TempDir bin_;
  testsupport::RunningProgram upgrade_;
};

TEST_P(AStaleLock, NeverLetsARunTakeALiveFolder) {
  ProgramRun b;
  const std::string log = logs_.Sub("b.log");
  ASSERT_TRUE(b.Start(SetMain("22", Strace(log, StopAt("flock", "1")))));
  const pid_t stopped = WaitStoppedByStrace(b.Session(), log);
  ASSERT_GT(stopped, 0) << "B never reached its lock";
  ASSERT_TRUE(Upgrade());
  ProgramRun a;
  ASSERT_TRUE(a.Start(SetMain("11", HeldBeforeItLocksItsFolder())));
  ASSERT_TRUE(Await([&] { return PrivateFolderStands(); })) << "A made no private folder";
  ASSERT_EQ(::kill(stopped, SIGCONT), 0);
  b.WaitEnd();
  a.WaitEnd();
  ASSERT_TRUE(a.status.ended && b.status.ended);
  EXPECT_EQ(b.status.code, 1) << b.Stderr();
  EXPECT_EQ(b.Stderr(),
            "Error updating colors block in PROG.EXE\n"
            "Another file stands at the name since the file was read\n");
  EXPECT_EQ(a.status.code, 0) << a.Stderr();
  EXPECT_EQ(a.Stderr(), "PROG.EXE updated successfully\n");
  EXPECT_EQ(target_.Entries(), std::set<std::string>{"prog"});
  EXPECT_TRUE(ReadFile(target_.Path()) == target_.With(2 * colors::kEditedPairs[0].pair, 0x11));
}

INSTANTIATE_TEST_SUITE_P(Users, AStaleLock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AsNobody" : "AsRoot"; });

}  // namespace
}  // namespace e2e
