// The journal through the built tool: every write recorded in $XDG_STATE_HOME/huepatch before
// it is made, --history and --undo, and journals that cannot be written, are planted links or
// are damaged. The bytes on disk of the target and of the journal are checked, and the modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/journal.h"
#include "e2e/huepatch_session.h"
#include "e2e/launch.h"
#include "e2e/target.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using driver::JournalRecord;

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class Journal : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    ASSERT_TRUE(state_.Ok());
    launch_.terminal.env.push_back("XDG_STATE_HOME=" + state_.Path());
  }

  std::string Folder() const { return state_.Sub("huepatch"); }
  std::string Current() const { return Folder() + "/journal"; }
  std::string Older() const { return Folder() + "/journal.old"; }

  // The tool on these arguments (the target's name last), without a terminal.
  ProgramRun Cli(std::vector<std::string> arguments, std::vector<std::string> prefix = {}) {
    return CliWith({"XDG_STATE_HOME=" + state_.Path()}, std::move(arguments), std::move(prefix));
  }
  // The same with the environment's places of the test's own instead of the state folder.
  ProgramRun CliWith(std::vector<std::string> env, std::vector<std::string> arguments,
                     std::vector<std::string> prefix = {}) {
    Command command;
    command.arguments = std::move(arguments);
    command.arguments.push_back("target");
    command.dir = target_.Dir();
    command.no_terminal = true;
    command.prefix = std::move(prefix);
    for (std::string& entry : env) command.terminal.env.push_back(std::move(entry));
    return ProgramRun::ToEnd(command);
  }

  std::vector<JournalRecord> Records() const {
    const driver::JournalParse parsed = driver::ParseJournal(Text(ReadFile(Current())));
    EXPECT_EQ(parsed.damaged, 0u);
    return parsed.records;
  }
  colors::ColorsBlock BlockHeld() const {
    const Bytes held = ReadFile(target_.Path());
    colors::ColorsBlock block{};
    std::copy_n(held.begin() + static_cast<std::ptrdiff_t>(target_.BlockOffset()), block.size(),
                block.begin());
    return block;
  }
  std::string WholeName() const { return fs::canonical(target_.Path()).string(); }

  testsupport::TempDir state_;
};

// A write through the window is undone, and the undo too; each is in the journal's file, made
// by the user alone, as its line says.
TEST_F(Journal, AWriteCanBeUndoneAndTheUndoToo) {
  Start();
  session_.Send("4a");
  ASSERT_TRUE(WaitForCursor(session_, kFields[1]));
  session_.Send("\n");
  ASSERT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  const Bytes edited = target_.With(0, 0x4A);
  ASSERT_EQ(ReadFile(target_.Path()), edited);

  EXPECT_EQ(ModeOf(Folder()), 0700u);
  EXPECT_EQ(ModeOf(Current()), 0600u);
  ASSERT_EQ(Records().size(), 1u);
  const JournalRecord record = Records()[0];
  EXPECT_EQ(record.kind, JournalRecord::Kind::Write);
  EXPECT_EQ(record.name, WholeName());
  EXPECT_EQ(record.made_by, "screen");
  EXPECT_EQ(record.before, FixtureBlock());
  colors::ColorsBlock after = FixtureBlock();
  after[0] = 0x4A;
  EXPECT_EQ(record.after, after);
  EXPECT_NEAR(static_cast<double>(record.time.seconds), static_cast<double>(::time(nullptr)), 60);

  const ProgramRun undo = Cli({"--undo"});
  EXPECT_EQ(undo.status.code, 0);
  EXPECT_EQ(undo.Stderr(), "TARGET.EXE updated successfully\n");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  const ProgramRun redo = Cli({"--undo"});
  EXPECT_EQ(redo.status.code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), edited);

  const ProgramRun history = Cli({"--history"});
  EXPECT_EQ(history.status.code, 0);
  EXPECT_EQ(history.Stderr(), "");
  std::vector<std::string> made_by;
  std::istringstream lines(history.Stdout());
  for (std::string line; std::getline(lines, line);) {
    made_by.push_back(line.substr(line.find(' ') + 1, line.find(" --set") - line.find(' ') - 1));
  }
  EXPECT_EQ(made_by, (std::vector<std::string>{"--undo", "--undo", "screen", "found"}))
      << history.Stdout();
}

// One line of the history, after its time and what made it, is the options that put that look
// back, as a shell takes them.
TEST_F(Journal, AHistoryLinePutsItsLookBackInOneCommand) {
  ASSERT_EQ(Cli({"--set", "main=1E/0F", "--set", "Window Border=70/70"}).status.code, 0);
  const ProgramRun history = Cli({"--history"});
  ASSERT_EQ(history.status.code, 0);
  const std::string out = history.Stdout();
  const std::string oldest = out.substr(out.rfind('\n', out.size() - 2) + 1);
  ASSERT_NE(oldest.find(" found --set "), std::string::npos) << out;
  const std::string options = oldest.substr(oldest.find("--set"));
  Command shell;
  shell.binary = "/bin/sh";
  shell.arguments = {
      "-c", std::string(HUEPATCH_BINARY) + " " + options.substr(0, options.size() - 1) + " target"};
  shell.dir = target_.Dir();
  shell.no_terminal = true;
  shell.terminal.env.push_back("XDG_STATE_HOME=" + state_.Path());
  const ProgramRun back = ProgramRun::ToEnd(shell);
  EXPECT_EQ(back.status.code, 0) << back.Stderr();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// A link planted at the folder's place or a file's is never followed: the write goes on
// without its record and says why; the undo refuses; what the link points at stays as it was.
TEST_F(Journal, ALinkAtTheJournalsPlaceIsNeverFollowed) {
  testsupport::TempDir elsewhere;
  const std::string bait = elsewhere.Sub("bait");
  WriteFile(bait, testsupport::ToBytes("keep\n"));
  const struct {
    const char* what;
    std::string link, to;
  } cases[] = {
      {"the folder", Folder(), elsewhere.Path()},
      {"the journal", Current(), bait},
      {"the journal, dangling", Current(), elsewhere.Sub("made")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    if (c.link != Folder()) fs::create_directory(Folder());
    fs::create_symlink(c.to, c.link);
    target_.Write(TargetBytes());

    const ProgramRun set = Cli({"--set", "main=11"});
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.Stderr(), "This write is not in the journal: " + c.link +
                                " is a symbolic link, which the journal never follows\n"
                                "TARGET.EXE updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
    const ProgramRun undo = Cli({"--undo"});
    EXPECT_EQ(undo.status.code, 1);
    EXPECT_EQ(undo.Stderr(), "TARGET.EXE not updated\nThe journal cannot be read: " + c.link +
                                 " is a symbolic link, which the journal never follows\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
    EXPECT_EQ(testsupport::Entries(elsewhere.Path()), std::set<std::string>{"bait"});
    EXPECT_EQ(Text(ReadFile(bait)), "keep\n");
  }
}

// Whatever keeps the journal from taking the record, the write is made, and a line says why.
TEST_F(Journal, AJournalThatCannotBeWrittenDoesNotStopTheWrite) {
  const auto folder_of_another = [&] {
    fs::create_directory(Folder());
    ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
  };
  const auto journal_of_another = [&] {
    fs::create_directory(Folder());
    WriteFile(Current(), {});
    ASSERT_EQ(::chown(Current().c_str(), 65534, 65534), 0);
  };
  const auto fifo = [&] {
    fs::create_directory(Folder());
    ASSERT_EQ(::mkfifo(Current().c_str(), 0600), 0);
  };
  const auto hard_link = [&] {
    fs::create_directory(Folder());
    WriteFile(state_.Sub("other"), {});
    fs::create_hard_link(state_.Sub("other"), Current());
  };
  const auto a_file = [&] {
    fs::remove_all(state_.Path());
    WriteFile(state_.Path(), {});
  };
  const struct {
    const char* what;
    std::function<void()> plant;
    std::string why;
  } cases[] = {
      {"a folder of another user's", folder_of_another,
       Folder() + " belongs to user 65534, not to this one"},
      {"a journal of another user's", journal_of_another,
       Current() + " belongs to user 65534, not to this one"},
      {"a FIFO", fifo, Current() + " is not a regular file"},
      {"a journal with another name", hard_link, Current() + " has another name (a hard link)"},
      {"no folder can be made", a_file, state_.Path() + ": Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root gives a file to another user.
    if (::geteuid() != 0 && c.why.find("belongs to user") != std::string::npos) continue;
    fs::remove_all(state_.Path());
    fs::create_directory(state_.Path());
    c.plant();
    target_.Write(TargetBytes());
    const ProgramRun set = Cli({"--set", "main=11"});
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.Stderr(),
              "This write is not in the journal: " + c.why + "\nTARGET.EXE updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
  }
  fs::remove(state_.Path());
  fs::create_directory(state_.Path());
}

// The journal's own write or sync failing (strace injects it): the write goes on, and no torn
// record is left for the next to follow.
TEST_F(Journal, AFailingJournalWriteLeavesNoTornRecord) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot inject faults here";
  testsupport::TempDir logs;
  const struct {
    const char* call;
    const char* words;
  } cases[] = {{"write", "No space left on device"}, {"fsync", "Input/output error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    fs::remove_all(Folder());
    target_.Write(TargetBytes());
    ASSERT_EQ(Cli({"--set", "main=22"}).status.code, 0);  // the journal exists
    const std::string before = Text(ReadFile(Current()));
    const std::string error = std::string(c.call) == "write" ? "ENOSPC" : "EIO";
    const ProgramRun set =
        Cli({"--set", "main=11"},
            Strace(logs.Sub("log"), {"-P", Current(), "-e", "trace=" + std::string(c.call), "-e",
                                     "inject=" + std::string(c.call) + ":error=" + error}));
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.Stderr(), "This write is not in the journal: " + Current() + ": " + c.words +
                                "\nTARGET.EXE updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
    if (std::string(c.call) == "write") {
      EXPECT_EQ(Text(ReadFile(Current())), before);
    }
    EXPECT_EQ(driver::ParseJournal(Text(ReadFile(Current()))).damaged, 0u);
  }
}

// A damaged or hostile journal is named in a line, never crashes the run, and nothing is
// written that was not asked for: an undo without a sound record of the file writes nothing.
TEST_F(Journal, ADamagedJournalIsNamedAndNothingIsWrittenUnasked) {
  fs::create_directory(Folder(), state_.Path());
  fs::permissions(Folder(), fs::perms::owner_all);
  std::string hostile = "huepatch-journal-1 w 1 +0 --set zz\n";
  hostile += std::string(1000, '\0') + "\n";
  hostile += driver::FormatRecord({JournalRecord::Kind::Write, {5, 0}, "--set", "/other", {}, {}});
  hostile += "huepatch-journal-1 w 2 +0 --set " + std::string(124, '0') + " " +
             std::string(124, '1') + " " + WholeName() + " 00000000\n";  // the sum is wrong
  WriteFile(Current(), testsupport::ToBytes(hostile));
  ::chmod(Current().c_str(), 0600);
  WriteFile(Older(), Bytes(driver::kJournalReadBytes + 5000, 'x'));
  ::chmod(Older().c_str(), 0600);

  const ProgramRun undo = Cli({"--undo"});
  EXPECT_EQ(undo.status.code, 1);
  EXPECT_EQ(undo.Stderr(), "The journal " + Older() +
                               " is longer than the journal grows: what lies past " +
                               std::to_string(driver::kJournalReadBytes) +
                               " bytes is passed over\n"
                               "The journal " +
                               Current() +
                               " has 3 damaged lines, passed over\n"
                               "TARGET.EXE not updated\n"
                               "No write of the file is in the journal\n");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_TRUE(Text(ReadFile(Current())) == hostile) << "the journal is only read";

  const ProgramRun history = Cli({"--history"});
  EXPECT_EQ(history.status.code, 0);
  EXPECT_EQ(history.Stdout(), "");
  EXPECT_NE(history.Stderr().find("No write of " + WholeName() + " is in the journal\n"),
            std::string::npos)
      << history.Stderr();
}

// The bound: a record that would take the journal past it starts a new file, the old one set
// aside whole (the one before it goes); the history reads both. The modes are put right.
TEST_F(Journal, TheBoundSetsTheFullFileAside) {
  fs::create_directory(Folder());
  fs::permissions(Folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // Full to the last record that fits: the next one does not.
  const std::string record = driver::FormatRecord(
      {JournalRecord::Kind::Write, {5, 0}, "--set", WholeName(), FixtureBlock(), FixtureBlock()});
  std::string full;
  while (full.size() + record.size() <= driver::kJournalFileBytes) full += record;
  WriteFile(Current(), testsupport::ToBytes(full));
  ::chmod(Current().c_str(), 0644);
  WriteFile(Older(), testsupport::ToBytes("gone\n"));

  ASSERT_EQ(Cli({"--set", "main=11"}).status.code, 0);
  EXPECT_TRUE(Text(ReadFile(Older())) == full) << "set aside whole";
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].after[0], 0x11);
  EXPECT_EQ(ModeOf(Folder()), 0700u);
  EXPECT_EQ(ModeOf(Current()), 0600u);
  EXPECT_EQ(ModeOf(Older()), 0600u);
  const std::string history = Cli({"--history"}).Stdout();
  EXPECT_EQ(static_cast<std::size_t>(std::count(history.begin(), history.end(), '\n')),
            driver::ParseJournal(full).records.size() + 1 + 1);
}

// The journal keeps a file by its whole name, every link resolved: a write through a link
// and the history asked by the file's own name meet.
TEST_F(Journal, AFileIsKeptByItsWholeName) {
  fs::create_symlink(target_.Path(), target_.Sub("link"));
  Command command;
  command.arguments = {"--set", "status=5E", "link"};
  command.dir = target_.Dir();
  command.no_terminal = true;
  command.terminal.env.push_back("XDG_STATE_HOME=" + state_.Path());
  ASSERT_EQ(ProgramRun::ToEnd(command).status.code, 0);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].name, WholeName());
  EXPECT_EQ(Records()[0].made_by, "--set");
  const ProgramRun undo = Cli({"--undo"});
  EXPECT_EQ(undo.status.code, 0) << undo.Stderr();
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// A run killed after its record and before its write leaves a record of a write that never
// came: the undo then takes back the write before it, which the file holds, and a second undo
// puts that back again.
TEST_F(Journal, AnUndoLooksPastARecordWhoseWriteNeverCame) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot inject faults here";
  testsupport::TempDir logs;
  ASSERT_EQ(Cli({"--set", "main=11"}).status.code, 0);
  const ProgramRun killed =
      Cli({"--set", "main=22"},
          Strace(logs.Sub("log"), {"-P", target_.Path(), "-e", "trace=pwrite64,write", "-e",
                                   "inject=pwrite64,write:signal=SIGKILL"}));
  ASSERT_NE(killed.status.code, 0);
  ASSERT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
  ASSERT_EQ(Records().back().after[0], 0x22) << "the record came before the write";

  const ProgramRun undo = Cli({"--undo"});
  EXPECT_EQ(undo.status.code, 0);
  EXPECT_EQ(undo.Stderr(), "TARGET.EXE updated successfully\n");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  ASSERT_EQ(Cli({"--undo"}).status.code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
}

// The same file named twice in one undo run is undone once; a write of what the file held is
// looked past.
TEST_F(Journal, AnUndoTakesBackTheLastChangeOnce) {
  fs::create_symlink(target_.Path(), target_.Sub("link"));
  ASSERT_EQ(Cli({"--set", "main=11"}).status.code, 0);
  ASSERT_EQ(Cli({"--set", "main=11"}).status.code, 0);
  const ProgramRun undo = Cli({"--undo", "link"});
  EXPECT_EQ(undo.status.code, 0);
  EXPECT_EQ(undo.Stderr(),
            "LINK.EXE updated successfully\nThe file opened: " + WholeName() +
                "\nTARGET.EXE not updated\nThis run has undone the file's last write already\n");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

// Runs of another user's files, as root with that user's HOME (sudo keeps it): no folder is
// made in a folder of another user's, which would leave the user a ~/.local of root's.
TEST_F(Journal, NoFolderIsMadeInAnotherUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another user";
  testsupport::TempDir home;
  ASSERT_EQ(::chown(home.Path().c_str(), 65534, 65534), 0);
  fs::create_directory(state_.Sub("theirs"));
  ASSERT_EQ(::chown(state_.Sub("theirs").c_str(), 65534, 65534), 0);
  const struct {
    const char* what;
    std::string env, refused;
  } cases[] = {
      {"their HOME", "HOME=" + home.Path(), home.Path()},
      {"their state home", "XDG_STATE_HOME=" + state_.Sub("theirs"), state_.Sub("theirs")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target_.Write(TargetBytes());
    const ProgramRun set = CliWith({c.env}, {"--set", "main=11"});
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.Stderr(), "This write is not in the journal: " + c.refused +
                                " belongs to user 65534, and the journal makes no folder in "
                                "another user's\nTARGET.EXE updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
    EXPECT_TRUE(testsupport::Entries(c.refused).empty());
  }
}

// A relative XDG_STATE_HOME is passed over, as the XDG rule asks; with HOME relative too there
// is no place, and the line says so. Nothing is made in the working folder. A name with "//"
// and "." in it is the folder it names.
TEST_F(Journal, AStateHomeThatIsNoAbsolutePathIsPassedOver) {
  testsupport::TempDir home;
  const struct {
    const char* what;
    std::string state, home, words;
  } cases[] = {
      {"HOME absolute", "state", home.Path(), ""},
      {"HOME relative", "state", "home",
       "This write is not in the journal: no folder for it: neither XDG_STATE_HOME nor HOME is "
       "an absolute path\n"},
      {"doubled slashes", state_.Path() + "//made/./here/", "home", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target_.Write(TargetBytes());
    const ProgramRun set =
        CliWith({"XDG_STATE_HOME=" + c.state, "HOME=" + c.home}, {"--set", "main=11"});
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.Stderr(), c.words + "TARGET.EXE updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x11));
    EXPECT_EQ(testsupport::Entries(target_.Dir()), std::set<std::string>{"target.exe"});
  }
  for (const std::string& folder : {home.Sub(".local/state"), state_.Sub("made/here")}) {
    EXPECT_EQ(driver::ParseJournal(Text(ReadFile(folder + "/huepatch/journal"))).records.size(), 1u)
        << folder;
  }
}

// Many runs recording at once, with records of some kilobytes (long names): every record is
// whole, and no reader is told of damage.
TEST_F(Journal, RunsRecordingAtOnceLeaveEveryRecordWhole) {
  std::string folder = target_.Dir();
  for (int i = 0; i < 12; ++i) folder += "/" + std::string(250, 'd');
  fs::create_directories(folder);
  constexpr int kRuns = 32, kRounds = 3;
  for (int i = 0; i < kRuns; ++i) fs::copy_file(target_.Path(), folder + "/p" + std::to_string(i));
  Command shell;
  shell.binary = "/bin/sh";
  shell.arguments = {"-c",
                     "for r in $(seq 1 " + std::to_string(kRounds) + "); do for i in $(seq 0 " +
                         std::to_string(kRuns - 1) +
                         "); do \"$0\" --set main=$r$r \"p$i\" >/dev/null 2>&1 & done; wait; "
                         "done",
                     HUEPATCH_BINARY};
  shell.dir = folder;
  shell.no_terminal = true;
  shell.terminal.env.push_back("XDG_STATE_HOME=" + state_.Path());
  ASSERT_EQ(ProgramRun::ToEnd(shell).status.code, 0);

  std::size_t records = 0;
  for (const std::string& file : {Older(), Current()}) {
    if (!fs::exists(file)) continue;
    const driver::JournalParse parsed = driver::ParseJournal(Text(ReadFile(file)));
    EXPECT_EQ(parsed.damaged, 0u) << file;
    records += parsed.records.size();
  }
  EXPECT_EQ(records, static_cast<std::size_t>(kRuns * kRounds));
  Command history = shell;
  history.binary = HUEPATCH_BINARY;
  history.arguments = {"--history", "p0"};
  const ProgramRun read = ProgramRun::ToEnd(history);
  EXPECT_EQ(read.status.code, 0);
  EXPECT_EQ(read.Stderr(), "");
  const std::string looks = read.Stdout();
  EXPECT_EQ(std::count(looks.begin(), looks.end(), '\n'), kRounds + 1) << looks;
}

}  // namespace
}  // namespace e2e
