/*
 * Runs the patch target against real temporary files, opened either by the system's opener or by
 * the scripted one, which counts calls and makes chosen ones fail. The tests follow one path: Init
 * checks the buffer size and opens, searches and block calls leave an error behind, TakeError
 * hands it over and clears it, and Done closes. Stamp tests give the file an old time first and
 * read it back only after Done, since the close settles the file's time.
 */
#include "patchfile/patch_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <string>

#include "patchfile/support/scripted_files.h"
#include "support/temp_dir.h"

namespace patchfile {
namespace {

using testsupport::Bytes;

class PatchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // Multiplying by 7, which is odd, makes the byte pattern repeat only after 256 places, so a
    // block read from a slightly wrong offset cannot compare equal.
    original_.resize(1000);
    for (std::size_t i = 0; i < original_.size(); ++i)
      original_[i] = static_cast<std::uint8_t>(i * 7);
    testsupport::WriteFile(path_, original_);
  }

  // Members are built in the order they are declared, so dir_ must stay above path_, which is made
  // from it.
  testsupport::TempDir dir_;
  std::string path_ = dir_.Sub("TARGET.EXE");
  Bytes original_;
  testsupport::ScriptedOpener opener_;
  host::PosixTargetOpener system_files_;
};

TEST_F(PatchFileTest, BufferBelowTheMinimumFailsWithoutOpening) {
  PatchFile target(opener_);
  const dos::InitResult small = target.Init(path_, kStampSystem, kMinBufSize - 1);
  EXPECT_FALSE(small);
  EXPECT_EQ(small.Status(), dos::kStatusNoMemory);
  // The opener counts a call before it tries anything, so 0 shows that the size was refused before
  // any open.
  EXPECT_EQ(opener_.opens, 0);
  EXPECT_FALSE(target.HasBuffer());

  // The minimum itself is accepted, and a target whose Init failed can be given another Init.
  const dos::InitResult least = target.Init(path_, kStampSystem, kMinBufSize);
  EXPECT_TRUE(least);
  EXPECT_EQ(least.Status(), 0);
  EXPECT_EQ(target.BufSize(), kMinBufSize);
  target.Done();
}

TEST_F(PatchFileTest, ShortInitTakesTheDefaultBuffer) {
  PatchFile target(system_files_);
  ASSERT_TRUE(target.Init(path_, kStampToday));
  EXPECT_EQ(target.BufSize(), kDefaultBufSize);
  EXPECT_EQ(target.StampMode(), kStampToday);
  EXPECT_EQ(target.Position(), 0);
  EXPECT_EQ(target.LastError(), 0);
  target.Done();
  EXPECT_FALSE(target.HasBuffer());
  EXPECT_FALSE(target.IsOpen());
  EXPECT_EQ(target.LastError(), 0);  // the close's result
}

TEST_F(PatchFileTest, AFailedOpenLeavesNothingOpenOrAllocated) {
  PatchFile target(opener_);
  const dos::InitResult missing = target.Init(dir_.Sub("MISSING.EXE"), kStampSystem);
  EXPECT_FALSE(missing);
  // An open's error arrives as the plain errno, without the kIoErrorOffset that reads and writes
  // add.
  EXPECT_EQ(missing.Status(), ENOENT);
  EXPECT_FALSE(target.HasBuffer());
  EXPECT_FALSE(target.IsOpen());

  // The file exists this time: the fault returns before the real open, so the refusal comes from
  // the opener alone.
  opener_.faults.open = EACCES;
  const dos::InitResult refused = target.Init(path_, kStampSystem);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Status(), EACCES);
  EXPECT_FALSE(target.HasBuffer());
}

// A path longer than the 79 characters of the lines: cut, it could name another file.
TEST_F(PatchFileTest, NamesTheFileByTheWholeName) {
  PatchFile target(opener_);
  // The slash and 77 letters fill 78 bytes, so the two-byte character covers bytes 79 and 80. A
  // cut at 79 would split it as well as lose the tail.
  const std::string name = "/" + std::string(77, 'x') + "\xc3\xbc" + "TAIL";
  EXPECT_FALSE(target.Init(name, kStampSystem));
  EXPECT_EQ(opener_.last_name, name);
}

TEST_F(PatchFileTest, ReadsAndWritesWholeBlocks) {
  PatchFile target(system_files_);
  ASSERT_TRUE(target.Init(path_, kStampSystem));
  Bytes block(62, 0);
  target.ReadBlockAt(900, block.data(), 62);
  EXPECT_EQ(target.TakeError(), 0);
  EXPECT_EQ(block, Bytes(original_.begin() + 900, original_.begin() + 962));

  const Bytes patch(62, 0xAB);
  target.WriteBlockAt(900, patch.data(), 62);
  EXPECT_EQ(target.TakeError(), 0);
  EXPECT_EQ(target.Position(), 0);  // blocks leave the search's position alone
  target.Done();

  Bytes want = original_;
  std::copy(patch.begin(), patch.end(), want.begin() + 900);
  // The whole file is compared, so a write that spilled past byte 961 or changed the length would
  // show too.
  EXPECT_EQ(testsupport::ReadFile(path_), want);
}

TEST_F(PatchFileTest, AShortBlockReadKeepsWhatArrived) {
  PatchFile target(system_files_);
  ASSERT_TRUE(target.Init(path_, kStampSystem));
  Bytes block(62, 0xEE);
  // Offset 939 leaves 61 of the 1000 bytes for a request of 62, so the last byte of the block must
  // keep its 0xEE filler.
  target.ReadBlockAt(1000 - 61, block.data(), 62);
  EXPECT_EQ(target.LastError(), kIoErrorOffset + kShortReadResult);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 61), Bytes(original_.end() - 61, original_.end()));
  EXPECT_EQ(block[61], 0xEE);

  // LastError only looked at the short read's error, so it is still pending here; the newer
  // failure is expected to replace it.
  target.ReadBlockAt(-1, block.data(), 62);
  EXPECT_EQ(target.TakeError(), kIoErrorOffset + EINVAL);
  target.Done();
}

struct WriteFault {
  const char* what;
  testsupport::Faults faults;
  std::uint16_t error;
};

TEST_F(PatchFileTest, AFailingWriteIsReportedAsIoErrorOffsetPlusTheResult) {
  const WriteFault cases[] = {
      {"full disk", {.write = ENOSPC}, kIoErrorOffset + ENOSPC},
      {"short write", {.short_write = true}, kIoErrorOffset + kShortWriteResult},
      {"failed sync", {.sync = EIO}, kIoErrorOffset + EIO},
  };
  // Each case has its own opener and target, so no fault or pending error carries over. The sync
  // case also shows that WriteBlockAt includes the sync, as its failure surfaces in the block's
  // error.
  for (const WriteFault& c : cases) {
    testsupport::ScriptedOpener opener;
    opener.faults = c.faults;
    PatchFile target(opener);
    ASSERT_TRUE(target.Init(path_, kStampSystem)) << c.what;
    const Bytes patch(62, 0x11);
    target.WriteBlockAt(100, patch.data(), 62);
    EXPECT_EQ(target.TakeError(), c.error) << c.what;
    target.Done();
  }
}

TEST_F(PatchFileTest, AFailedSearchHidesThePositionUntilTheErrorIsTaken) {
  // The search goes from the end down in windows of 4096 bytes: the first starts at 20000 - 4096 =
  // 15904, the next 4096 - 21 = 4075 lower, at 11829. The 21 bytes of overlap keep an ID that lies
  // across a seam from being missed.
  Bytes file(20000, '.');
  testsupport::WriteFile(path_, file);
  opener_.faults.read = EIO;
  opener_.faults.fail_read = 1;  // the second step's read
  PatchFile target(opener_);
  ASSERT_TRUE(target.Init(path_, kStampSystem));
  const Bytes id = testsupport::ToBytes("not-in-the-file------");
  EXPECT_FALSE(target.FindString(id.data(), 21, 0));
  // While the error is pending the position reads as 0; taking the error uncovers 11829.
  EXPECT_EQ(target.FoundPos(), 0);
  EXPECT_EQ(target.TakeError(), kIoErrorOffset + EIO);
  EXPECT_EQ(target.TakeError(), 0);
  EXPECT_EQ(target.FoundPos(), 20000 - 4096 - 4075);  // the step that failed

  // A scan in place that fails: the same, with the start of the failed scan kept.
  opener_.faults = {.scan = EIO, .fail_scan = 1};
  // A window other than 0 makes the file offer a scan, so the next search leaves the plain read
  // path.
  opener_.scan_window = 4096;
  EXPECT_FALSE(target.FindString(id.data(), 21, 0));
  EXPECT_EQ(target.FoundPos(), 0);
  EXPECT_EQ(target.TakeError(), kIoErrorOffset + EIO);
  // A FindFirst that fails on cue is not recorded, so the one entry is the scan that succeeded
  // before it.
  ASSERT_EQ(opener_.scans.size(), 1u);
  EXPECT_EQ(target.FoundPos(), opener_.scans[0].from - 4075);  // the window below the first
  // The scan must be released on the failing path too; its destructor does the counting.
  EXPECT_EQ(opener_.scan_ends, 1);
  opener_.scan_window = 0;

  // The fault is set long after Init, so the search itself must ask for the size again.
  opener_.faults = {.size = EOVERFLOW};
  EXPECT_FALSE(target.FindString(id.data(), 21, 0));
  EXPECT_EQ(target.TakeError(), kIoErrorOffset + EOVERFLOW);

  // An ID as long as the buffer cannot be searched for; that is not "absent".
  opener_.faults = {};
  // A search steps down by the window less the ID's length; with the two equal the step would be 0
  // and the search would never move.
  const Bytes long_id(kDefaultBufSize, '.');
  EXPECT_FALSE(target.FindString(long_id.data(), kDefaultBufSize, 0));
  EXPECT_EQ(target.TakeError(), kIoErrorOffset + EINVAL);
  target.Done();
}

// The close's errno is kept without kIoErrorOffset, unlike the results of reads and writes.
TEST_F(PatchFileTest, DoneKeepsTheCloseResultAsItIs) {
  opener_.faults.close = EIO;
  PatchFile target(opener_);
  ASSERT_TRUE(target.Init(path_, kStampSystem));
  target.Done();
  EXPECT_EQ(target.LastError(), EIO);
}

// ---- Date and time ------------------------------------------------------------------------

struct timespec MTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// Uses the local zone, as mktime does in SetUp, so the hour set there comes back as the same hour.
struct tm Local(time_t t) {
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

class StampTest : public PatchFileTest {
 protected:
  void SetUp() override {
    PatchFileTest::SetUp();
    struct tm when {};
    // tm_year counts from 1900 and tm_mon from 0, so month 1 is February.
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    // An odd second and a nanosecond part tell an exact restore from one made out of the
    // two-second stamp.
    when.tm_sec = 7;
    // With -1, mktime works out for itself whether summer time applied on that date.
    when.tm_isdst = -1;
    old_.tv_sec = mktime(&when);
    old_.tv_nsec = 123456789;
  }

  // From the old time: opens, optionally writes, closes with the mode, and gives the file's
  // time afterwards.
  struct timespec Cycle(std::uint8_t mode, bool write) {
    const struct timespec times[2] = {old_, old_};
    // The old time must be in place before Init, which saves the stamp that Done works from.
    EXPECT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    PatchFile target(system_files_);
    EXPECT_TRUE(target.Init(path_, mode));
    // The date 2001-02-03 packs to 0x2A43 and the time 04:05:07 to 0x20A3, as 7 / 2 = 3, which
    // gives 0x2A4320A3.
    EXPECT_EQ(target.SavedStamp(), kOldStamp);
    if (write) {
      const Bytes patch(62, 0x5A);
      target.WriteBlockAt(10, patch.data(), 62);
      EXPECT_EQ(target.TakeError(), 0);
    }
    target.Done();
    return MTime(path_);
  }

  // 2001-02-03 04:05:06 (seconds count in twos).
  static constexpr std::uint32_t kOldStamp =
      (((2001 - 1980) << 9 | 2 << 5 | 3) << 16) | (4 << 11 | 5 << 5 | 7 / 2);
  struct timespec old_ {};
};

TEST_F(StampTest, RestorePutsBackTheExactTime) {
  const struct timespec got = Cycle(kStampRestore, true);
  EXPECT_EQ(got.tv_sec, old_.tv_sec);
  EXPECT_EQ(got.tv_nsec, old_.tv_nsec);
}

TEST_F(StampTest, TodayGivesTodaysDateAndTheOldTimeOfDay) {
  const time_t before = time(nullptr);
  const struct tm got = Local(Cycle(kStampToday, true).tv_sec);
  const struct tm today = Local(before);
  EXPECT_EQ(got.tm_year, today.tm_year);
  EXPECT_EQ(got.tm_mon, today.tm_mon);
  EXPECT_EQ(got.tm_mday, today.tm_mday);
  EXPECT_EQ(got.tm_hour, 4);
  EXPECT_EQ(got.tm_min, 5);
  // The time of day passes through the packed stamp: 7 becomes 3 pairs of seconds, and those give
  // 6.
  EXPECT_EQ(got.tm_sec, 6);
}

TEST_F(StampTest, SystemLeavesTheTimeToTheWrite) {
  const time_t before = time(nullptr);
  EXPECT_GE(Cycle(kStampSystem, true).tv_sec, before);
  EXPECT_GE(Cycle(7, true).tv_sec, before);  // any other value acts the same
  // Without a write nothing may move the time, so in this mode Done must not set one of its own.
  const struct timespec untouched = Cycle(kStampSystem, false);
  EXPECT_EQ(untouched.tv_sec, old_.tv_sec);
  EXPECT_EQ(untouched.tv_nsec, old_.tv_nsec);
}

}  // namespace
}  // namespace patchfile
