#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/files/target_opener.h"
#include "support/logged_update.h"
#include "support/memory_journal.h"
#include "support/update_wrapping_file.h"

namespace {

namespace fs = std::filesystem;

struct CapturedLines : dos::MessageLines {
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// The write-back writes no data.
struct NoData : dos::DataLines {
  int WriteLine(std::string_view text) override {
    ADD_FAILURE() << "data written: " << text;
    return 0;
  }
};

// The write-back reads no look.
struct NoLooks : dos::LookSource {
  dos::LookText Read(std::string_view name) override {
    ADD_FAILURE() << "look read: " << name;
    return {{}, ENOENT, {}};
  }
};

std::string Id() {
  return std::string(colors::OwnColorsBlockId());
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file on the host's own file system, behind a seam that can fail its writes.
class FaultyOpener : public patchfile::TargetOpener {
 public:
  struct Faults {
    int fail_write_number = 0;  // 1: the first write fails, ...
    std::size_t bytes_before_failure = 0;
    int write_errno = ENOSPC;
    bool fail_sync = false;
  };
  explicit FaultyOpener(Faults faults) : faults_(faults) {}

  int Open(std::string_view dos_name, patchfile::Access access,
           std::unique_ptr<patchfile::TargetFile>& file) override {
    std::unique_ptr<patchfile::TargetFile> real;
    if (const int result = posix_.Open(dos_name, access, real)) return result;
    file = std::make_unique<File>(std::move(real), *this);
    return 0;
  }
  patchfile::OpenReport LastReport() const override { return posix_.LastReport(); }
  int writes = 0;
  std::vector<std::string> steps;

 private:
  // The write-back's writes in place fail on cue.
  class Update : public testsupport::LoggedUpdate {
   public:
    Update(std::unique_ptr<patchfile::FileUpdate> real, FaultyOpener& owner)
        : LoggedUpdate(std::move(real), owner.steps), owner_(owner) {}
    int WriteInPlace(std::int64_t offset, const void* data, std::size_t count,
                     std::size_t& done) override {
      const Faults& f = owner_.faults_;
      if (++owner_.writes == f.fail_write_number) {
        // Part of the block lands before the disk fills up.
        Inner().WriteInPlace(offset, data, f.bytes_before_failure, done);
        return f.write_errno;
      }
      return Inner().WriteInPlace(offset, data, count, done);
    }
    int SyncInPlace() override { return owner_.faults_.fail_sync ? EIO : Inner().SyncInPlace(); }

   private:
    FaultyOpener& owner_;
  };

  class File : public testsupport::UpdateWrappingFile {
   public:
    File(std::unique_ptr<patchfile::TargetFile> real, FaultyOpener& owner)
        : UpdateWrappingFile(std::move(real)), owner_(owner) {}

   protected:
    std::unique_ptr<patchfile::FileUpdate> Wrap(
        std::unique_ptr<patchfile::FileUpdate> real) override {
      return std::make_unique<Update>(std::move(real), owner_);
    }

   private:
    FaultyOpener& owner_;
  };

  Faults faults_;
  host::PosixTargetOpener posix_;
};

class WriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/huepatch-driver-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (int i = 0; i < 62; ++i) block_ += static_cast<char>(0xA0 + i);
    content_ = std::string(5000, 'p') + '\x15' + Id() + block_ + std::string(300, 'q');
    std::ofstream(Path(), std::ios::binary) << content_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path() const { return dir_ / "target"; }
  std::string Name() const { return (dir_ / "TARGET.EXE").string(); }

  // Open and locate as the run does; the edit step is never called here.
  void Locate(driver::Driver& d) {
    ASSERT_FALSE(d.OpenTarget(Name()).has_value());
    ASSERT_FALSE(d.LocateColors(Name()).has_value());
  }

  static driver::EditResult NoEdit(std::string_view, colors::ColorsBlock&) {
    ADD_FAILURE() << "the edit step is not part of this test";
    return {};
  }

  fs::path dir_;
  std::string block_;
  std::string content_;
  CapturedLines lines_;
  NoData no_data_;
  host::PosixTargetOpener system_files_;
  NoLooks no_looks_;
  testsupport::MemoryJournal journal_;
  testsupport::SetClock clock_;
};

constexpr std::size_t kBlockAt = 5000 + 1 + 21;

TEST_F(WriteBackTest, AcceptedBlockLandsBehindTheIdAndNothingElseChanges) {
  driver::Driver d({lines_, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_}, NoEdit);
  Locate(d);
  EXPECT_EQ(d.Target().FoundPos(), 5001);
  EXPECT_EQ(std::string(d.ColorsBuffer().begin(), d.ColorsBuffer().end()), block_);
  d.ColorsBuffer()[0] = 0x70;
  d.ColorsBuffer()[55] = 0x07;
  EXPECT_EQ(d.UpdateColors(true), 0);
  std::string expected = content_;
  expected[kBlockAt] = 0x70;
  expected[kBlockAt + 55] = 0x07;
  EXPECT_EQ(ReadAll(Path()), expected);
  EXPECT_EQ(lines_.lines, std::vector<std::string>{d.TargetName() + " updated successfully"});
}

TEST_F(WriteBackTest, NotAcceptedWritesNothing) {
  driver::Driver d({lines_, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_}, NoEdit);
  Locate(d);
  d.ColorsBuffer()[0] = 0x70;
  const auto stamp = fs::last_write_time(Path());
  EXPECT_EQ(d.UpdateColors(false), 0);
  EXPECT_EQ(ReadAll(Path()), content_);
  EXPECT_EQ(fs::last_write_time(Path()), stamp);
  EXPECT_EQ(lines_.lines, std::vector<std::string>{d.TargetName() + " not updated"});
}

TEST_F(WriteBackTest, AFileChangedSinceTheReadIsNotWritten) {
  struct Change {
    const char* what;
    void (*apply)(const fs::path&);
  } changes[] = {
      {"block rewritten",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(kBlockAt + 10);
         f.put('!');
       }},
      {"ID moved away",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(5001);
         f.put('w');
       }},
      {"truncated inside the block", [](const fs::path& p) { fs::resize_file(p, kBlockAt + 30); }},
      // The area is whole in both, but the file is not the one that was searched.
      {"grown at the end", [](const fs::path& p) { std::ofstream(p, std::ios::app) << 'x'; }},
      {"shrunk at the end", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << content_;
    CapturedLines lines;
    driver::Driver d({lines, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_}, NoEdit);
    Locate(d);
    change.apply(Path());
    const std::string changed = ReadAll(Path());
    d.ColorsBuffer()[0] = 0x70;
    EXPECT_EQ(d.UpdateColors(true), 1);
    EXPECT_EQ(ReadAll(Path()), changed);
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"Error updating colors block in " + d.TargetName(),
                                        "The file changed since it was read"}));
  }
}

// A write that placed some bytes, or whose sync failed, is undone by writing the old bytes
// back; one that placed none left the file as it was and is not written again. Either way
// the line tells the failure and the reason under it the system's words for it.
TEST_F(WriteBackTest, AFailedWriteRestoresOnlyWhatItTouchedAndSaysWhy) {
  struct Case {
    const char* what;
    FaultyOpener::Faults faults;
    const char* reason;
    int writes;  // the write, and the restore if one is due
  };
  const Case cases[] = {
      {"part written, then the disk full",
       {.fail_write_number = 1, .bytes_before_failure = 30, .write_errno = ENOSPC},
       "No space left on device",
       2},
      {"nothing written",
       {.fail_write_number = 1, .bytes_before_failure = 0, .write_errno = EIO},
       "Input/output error",
       1},
      {"written, the sync failed", {.fail_sync = true}, "Input/output error", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << content_;
    FaultyOpener opener(c.faults);
    CapturedLines lines;
    driver::Driver d({lines, no_data_, "0"}, {opener, no_looks_, journal_, clock_}, NoEdit);
    Locate(d);
    for (auto& byte : d.ColorsBuffer()) byte = 0x11;
    EXPECT_EQ(d.UpdateColors(true), 1);
    EXPECT_EQ(ReadAll(Path()), content_);
    EXPECT_EQ(opener.writes, c.writes);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{
                               "Error updating colors block in " + d.TargetName(), c.reason}));
    // Recorded before it was tried, then taken back: no write of the file stands.
    const driver::JournalParse journal = driver::ParseJournal(journal_.current);
    ASSERT_EQ(journal.records.size(), 2u);
    EXPECT_EQ(journal.records[1].kind, driver::JournalRecord::Kind::Withdrawal);
    EXPECT_EQ(journal.records[1].name, fs::canonical(Path()).string());
    EXPECT_TRUE(driver::WritesOf(journal.records, journal.records[1].name).empty());
    journal_.current.clear();
  }
}

// The run's signals as a test sets them: a break pressed or not, and the holds counted.
class TestSignals final : public dos::RunSignals {
 public:
  explicit TestSignals(bool pressed) : pressed_(pressed) {}
  bool BreakPending() const override { return pressed_; }
  void HoldEnds() override {
    ++depth;
    ++holds;
  }
  void ReleaseEnds() override { --depth; }
  int depth = 0;
  int holds = 0;

 private:
  bool pressed_;
};

// Ctrl+C outside the screen: the next message line is followed by "^C" and the run ends
// with 255, without closing the target.
TEST_F(WriteBackTest, BreakEndsTheRunAfterTheNextLine) {
  TestSignals pressed(true);
  driver::Driver d(
      {lines_, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_},
      [](std::string_view, colors::ColorsBlock&) {
        return driver::EditResult{driver::EditResult::Kind::NotAccepted, {}};
      },
      pressed);
  const std::string arg = (dir_ / "target").string();
  driver::Request edit;
  edit.kind = driver::Request::Kind::Edit;
  edit.names = {arg};
  EXPECT_EQ(d.Run(edit), 255);
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{d.TargetName() + " not updated", "^C"}));
  EXPECT_TRUE(d.Target().IsOpen());

  CapturedLines syntax;
  driver::Driver bare({syntax, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_}, NoEdit,
                      pressed);
  EXPECT_EQ(bare.Run({}), 255);
  EXPECT_EQ(syntax.lines, (std::vector<std::string>{"Syntax: HUEPATCH [filespec{.exe}]", "^C"}));
}

// The write-back and the line that tells of it happen with the ending signals held, and the
// hold ends with them.
TEST_F(WriteBackTest, TheWriteAndItsLineHoldTheEndingSignals) {
  TestSignals signals(false);
  driver::Driver d({lines_, no_data_, "0"}, {system_files_, no_looks_, journal_, clock_}, NoEdit,
                   signals);
  Locate(d);
  d.ColorsBuffer()[0] = 0x4F;
  EXPECT_EQ(d.UpdateColors(true), 0);
  EXPECT_GE(signals.holds, 1);
  EXPECT_EQ(signals.depth, 0);
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{d.TargetName() + " updated successfully"}));
}

}  // namespace
