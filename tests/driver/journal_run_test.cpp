// The journal as the runs use it, in-process: every write recorded just before it is made,
// --history's lines, --undo's rule, and journals that cannot be written or are damaged. The
// targets are real files; the journal is in memory (its files: tests/e2e/journal_e2e_test.cpp).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/target_name.h"
#include "driver/driver.h"
#include "driver/journal.h"
#include "host/command_line/option_scan.h"
#include "host/files/target_opener.h"
#include "support/memory_journal.h"
#include "support/temp_dir.h"

namespace driver {

namespace {

using Kind = JournalRecord::Kind;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

struct Messages : dos::MessageLines {
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  Strings lines;
};
struct Data : dos::DataLines {
  int WriteLine(std::string_view text) override {
    lines.emplace_back(text);
    return 0;
  }
  Strings lines;
};
struct NoLooks : dos::LookSource {
  dos::LookText Read(std::string_view) override { return {{}, ENOENT, {}}; }
};

constexpr std::size_t kBlockAt = 100 + 21;

colors::ColorsBlock Counting(std::uint8_t first) {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
  return block;
}

class JournalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    Put(Counting(0x80));
    name_ = fs::canonical(Path()).string();
  }

  std::string Path() const { return dir_.Sub("prog"); }
  // The target's bytes with this block.
  std::string Content(const colors::ColorsBlock& block) const {
    return std::string(100, 'x') + std::string(colors::OwnColorsBlockId()) +
           std::string(block.begin(), block.end()) + "tail";
  }
  void Put(const colors::ColorsBlock& block) {
    const std::string content = Content(block);
    testsupport::WriteFile(Path(), testsupport::Bytes(content.begin(), content.end()));
  }
  std::string Held() const {
    const testsupport::Bytes bytes = testsupport::ReadFile(Path());
    return {bytes.begin(), bytes.end()};
  }
  colors::ColorsBlock BlockHeld() const {
    colors::ColorsBlock block{};
    const std::string held = Held();
    std::copy_n(held.begin() + kBlockAt, block.size(), block.begin());
    return block;
  }

  // The tool's run on these arguments, the file's name last; the lines it wrote.
  int Run(std::vector<std::string_view> args) {
    messages_.lines.clear();
    data_.lines.clear();
    const std::string path = Path();
    args.push_back(path);
    host::GetoptScanner scanner;
    Driver run({messages_, data_, "0"}, {files_, looks_, journal_, clock_}, Edit);
    return run.Run(ParseCommandLine(scanner, args));
  }
  static EditResult Edit(std::string_view, colors::ColorsBlock& block) {
    block[0] = 0x4F;
    return {EditResult::Kind::Accepted, {}};
  }
  std::vector<JournalRecord> Records() const {
    const JournalParse parsed = ParseJournal(journal_.current);
    EXPECT_EQ(parsed.damaged, 0u);
    return parsed.records;
  }
  std::string Shown() const { return dos::BuildTargetName(Path()); }

  testsupport::TempDir dir_;
  std::string name_;
  host::PosixTargetOpener files_;
  NoLooks looks_;
  testsupport::MemoryJournal journal_;
  testsupport::SetClock clock_;
  Messages messages_;
  Data data_;
};

// What each run records: the file's whole name, the time, what made it, the block before and
// after; and the record is in the journal before the file is written.
TEST_F(JournalRun, EveryWriteIsRecordedBeforeItIsMade) {
  std::vector<std::string> held_at_append;
  journal_.on_append = [&] { held_at_append.push_back(Held()); };
  const colors::ColorsBlock before = Counting(0x80);

  ASSERT_EQ(Run({}), 0);  // the window, its edit accepted
  colors::ColorsBlock edited = before;
  edited[0] = 0x4F;
  ASSERT_EQ(Run({"--set", "status=5E/70"}), 0);
  colors::ColorsBlock set = edited;
  set[6] = 0x5E;
  set[7] = 0x70;
  EXPECT_EQ(messages_.lines, Strings{Shown() + " updated successfully"});
  EXPECT_EQ(BlockHeld(), set);

  clock_.now = {1767441660, 3600};
  ASSERT_EQ(Run({"--undo"}), 0);
  EXPECT_EQ(BlockHeld(), edited);
  const std::vector<JournalRecord> want = {
      {Kind::Write, {1767441600, 3600}, "screen", name_, before, edited},
      {Kind::Write, {1767441600, 3600}, "--set", name_, edited, set},
      {Kind::Write, {1767441660, 3600}, "--undo", name_, set, edited},
  };
  EXPECT_EQ(Records(), want);
  EXPECT_EQ(held_at_append, (Strings{Content(before), Content(edited), Content(set)}));
}

// --fix writes through the same path, and is recorded as what made its write.
TEST_F(JournalRun, AFixIsRecordedAndUndone) {
  ASSERT_EQ(Run({"--fix"}), 0);
  ASSERT_NE(BlockHeld(), Counting(0x80)) << "the fixture's pairs cannot all be read";
  const std::vector<JournalRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].made_by, "--fix");
  EXPECT_EQ(records[0].before, Counting(0x80));
  EXPECT_EQ(records[0].after, BlockHeld());
  ASSERT_EQ(Run({"--undo"}), 0);
  EXPECT_EQ(BlockHeld(), Counting(0x80));
}

// An undo is a write like any other: the second puts the change back, and so on.
TEST_F(JournalRun, EachUndoUndoesTheOneBefore) {
  ASSERT_EQ(Run({"--set", "main=11/22"}), 0);
  colors::ColorsBlock set = Counting(0x80);
  set[0] = 0x11;
  set[1] = 0x22;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Run({"--undo"}), 0);
    EXPECT_EQ(messages_.lines, Strings{Shown() + " updated successfully"});
    EXPECT_EQ(BlockHeld(), i % 2 == 0 ? Counting(0x80) : set);
  }
  EXPECT_EQ(Records().size(), 5u);
}

TEST_F(JournalRun, AnUndoWritesNothingOverAnotherChange) {
  ASSERT_EQ(Run({"--set", "main=11"}), 0);
  colors::ColorsBlock other = Counting(0x80);
  other[5] = 0x00;  // changed by another tool since
  Put(other);
  const int appends = journal_.appends;
  EXPECT_EQ(Run({"--undo"}), 1);
  EXPECT_EQ(messages_.lines,
            (Strings{Shown() + " not updated",
                     "The file no longer holds what its last recorded write "
                     "(2026-01-03T13:00:00+01:00, --set) left; undoing that write would lose "
                     "what came since"}));
  EXPECT_EQ(Held(), Content(other));
  EXPECT_EQ(journal_.appends, appends);

  // Nothing recorded for the file, or a journal that cannot be read: no write either.
  journal_.current.clear();
  EXPECT_EQ(Run({"--undo"}), 1);
  EXPECT_EQ(messages_.lines,
            (Strings{Shown() + " not updated", "No write of the file is in the journal"}));
  journal_.fail_read = "/s/huepatch is a symbolic link, which the journal never follows";
  EXPECT_EQ(Run({"--undo"}), 1);
  EXPECT_EQ(messages_.lines, (Strings{Shown() + " not updated",
                                      "The journal cannot be read: /s/huepatch is a symbolic "
                                      "link, which the journal never follows"}));
  EXPECT_EQ(Held(), Content(other));
}

// One file under several names in one undo run (a link, another spelling) is undone once: a
// second undo of it would put back what the first took away.
TEST_F(JournalRun, AFileNamedTwiceInOneUndoIsUndoneOnce) {
  ASSERT_EQ(Run({"--set", "main=11"}), 0);
  const std::string link = dir_.Sub("link");
  fs::create_symlink(Path(), link);
  const std::string path = Path();
  EXPECT_EQ(Run({"--undo", path, link}), 0);
  EXPECT_EQ(
      messages_.lines,
      (Strings{Shown() + " updated successfully", dos::BuildTargetName(link) + " not updated",
               "This run has undone the file's last write already", "The file opened: " + name_,
               Shown() + " not updated", "This run has undone the file's last write already"}));
  EXPECT_EQ(BlockHeld(), Counting(0x80));
  EXPECT_EQ(Records().size(), 2u);
  // The next run undoes again, as ever.
  EXPECT_EQ(Run({"--undo"}), 0);
  EXPECT_EQ(BlockHeld()[0], 0x11);
}

// A write of what the file held changes nothing: the undo after it takes back the write that
// changed the file, not nothing.
TEST_F(JournalRun, AnUndoLooksPastAWriteThatChangedNothing) {
  ASSERT_EQ(Run({"--set", "main=11"}), 0);
  ASSERT_EQ(Run({"--set", "main=11"}), 0);
  ASSERT_EQ(Run({"--undo"}), 0);
  EXPECT_EQ(messages_.lines, Strings{Shown() + " updated successfully"});
  EXPECT_EQ(BlockHeld(), Counting(0x80));
}

TEST_F(JournalRun, AJournalThatCannotBeWrittenDoesNotStopTheWrite) {
  journal_.fail_append = "/s/huepatch/journal: No space left on device";
  EXPECT_EQ(Run({"--set", "main=11"}), 0);
  EXPECT_EQ(messages_.lines,
            (Strings{"This write is not in the journal: /s/huepatch/journal: No space left on "
                     "device",
                     Shown() + " updated successfully"}));
  EXPECT_EQ(BlockHeld()[0], 0x11);
}

// The history lists the looks newest first, in a form --set takes back: run as they stand,
// the options of a line give the file that look again.
TEST_F(JournalRun, TheHistoryGivesLooksThatSetPutsBack) {
  ASSERT_EQ(Run({"--set", "main=11/22"}), 0);
  clock_.now.seconds += 60;
  ASSERT_EQ(Run({"--set", "window b=33"}), 0);
  ASSERT_EQ(Run({"--history"}), 0);
  EXPECT_EQ(messages_.lines, Strings{});
  const std::string look_first =
      "--set 'Main Screen Text=11/22' --set 'Status Line=86/87' --set 'Window Text=B2/B3' "
      "--set 'Window Highlight=B4/B5' --set 'Window Border=B6/B7'";
  ASSERT_EQ(data_.lines,
            (Strings{"2026-01-03T13:01:00+01:00 --set --set 'Main Screen Text=11/22' "
                     "--set 'Status Line=86/87' --set 'Window Text=B2/B3' "
                     "--set 'Window Highlight=B4/B5' --set 'Window Border=33/B7'",
                     "2026-01-03T13:00:00+01:00 --set " + look_first,
                     "2026-01-03T13:00:00+01:00 found " + SetOptionsOf(Counting(0x80))}));

  // The oldest look's options, as a shell splits them, put it back.
  std::vector<std::string> words;
  const std::string options = data_.lines[2].substr(data_.lines[2].find("--set"));
  for (std::size_t at = 0; at < options.size();) {
    if (options[at] == ' ') {
      ++at;
    } else if (options[at] == '\'') {
      const std::size_t end = options.find('\'', at + 1);
      words.push_back(options.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      const std::size_t end = std::min(options.find(' ', at), options.size());
      words.push_back(options.substr(at, end - at));
      at = end;
    }
  }
  ASSERT_EQ(Run(std::vector<std::string_view>(words.begin(), words.end())), 0);
  EXPECT_EQ(BlockHeld(), Counting(0x80));
}

TEST_F(JournalRun, TheHistoryOfAFileNeverWrittenIsALine) {
  journal_.current = FormatRecord({Kind::Write, {}, "--set", "/other", {}, {}});
  EXPECT_EQ(Run({"--history"}), 0);
  EXPECT_EQ(data_.lines, Strings{});
  EXPECT_EQ(messages_.lines, Strings{"No write of " + name_ + " is in the journal"});
}

// A damaged journal is named in a line, and what can be read of it is used; one longer than
// the journal grows is read only as far as it can grow.
TEST_F(JournalRun, ADamagedJournalIsNamedAndItsSoundRecordsServe) {
  ASSERT_EQ(Run({"--set", "main=11"}), 0);
  journal_.older = "garbage\n" + std::string(3, '\0') + "\n";
  journal_.has_older = true;
  journal_.current.insert(0, "huepatch-journal-1 w torn\n");
  journal_.current += "huepatch-journal-1 w 1 +0 --set 00 11 /x 0\n";
  ASSERT_EQ(Run({"--undo"}), 0);
  EXPECT_EQ(messages_.lines, (Strings{"The journal older has 2 damaged lines, passed over",
                                      "The journal current has 2 damaged lines, passed over",
                                      Shown() + " updated successfully"}));
  EXPECT_EQ(BlockHeld(), Counting(0x80));

  journal_.older = std::string(kJournalReadBytes + 10, 'x');
  ASSERT_EQ(Run({"--history"}), 0);
  EXPECT_EQ(messages_.lines.front(),
            "The journal older is longer than the journal grows: what lies past " +
                std::to_string(kJournalReadBytes) + " bytes is passed over");
  EXPECT_EQ(data_.lines.size(), 3u);
}

// A record that would take the current file past the bound goes into a new one, the current
// set aside; the history reads both.
TEST_F(JournalRun, TheBoundSetsTheCurrentFileAside) {
  for (int i = 0; i < 2000 && !journal_.has_older; ++i) {
    ASSERT_EQ(Run({"--set", i % 2 == 0 ? "main=11" : "main=22"}), 0);
  }
  ASSERT_TRUE(journal_.has_older);
  EXPECT_LE(journal_.older.size(), kJournalFileBytes);
  EXPECT_GT(journal_.older.size() + FormatRecord(Records().back()).size(), kJournalFileBytes);
  EXPECT_EQ(Records().size(), 1u);
  ASSERT_EQ(Run({"--history"}), 0);
  EXPECT_EQ(data_.lines.size(), ParseJournal(journal_.older).records.size() + Records().size() + 1);
}

}  // namespace
}  // namespace driver
