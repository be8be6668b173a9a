#include "support/running_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/files/target_opener.h"
#include "patchfile/patch_file.h"
#include "support/temp_dir.h"
#include "support/write_back_at.h"

namespace patchfile {
namespace {

using testsupport::Bytes;

// A copy of a small system program with an ID and a block appended (trailing bytes the
// loader ignores), started from its temporary directory.
class RunningProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    Bytes image = testsupport::ReadFile("/bin/sleep");
    ASSERT_FALSE(image.empty());
    id_ = testsupport::ToBytes("-running-program-id--");
    // The ID starts where the original program ended, which is the position the search must
    // report.
    id_at_ = static_cast<std::int64_t>(image.size());
    image.insert(image.end(), id_.begin(), id_.end());
    image.insert(image.end(), 62, 0x07);
    testsupport::WriteFile(path_, image);
    original_ = image;
    // An uncommon mode, so that a replacement made with default permissions would fail the mode
    // check.
    ASSERT_EQ(chmod(path_.c_str(), 0751), 0);

    ASSERT_TRUE(program_.Start(path_));
  }

  testsupport::TempDir dir_;
  std::string path_ = dir_.Sub("sleeper");
  Bytes original_;
  Bytes id_;
  std::int64_t id_at_ = 0;
  testsupport::RunningProgram program_;
};

TEST_F(RunningProgramTest, IsPatchedByReplacingItsFile) {
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  host::PosixTargetOpener system_files;
  PatchFile target(system_files);
  // The file on disk is named sleeper, so this open also relies on the opener matching a DOS name
  // to it.
  const dos::InitResult opened = target.Init(dir_.Sub("SLEEPER.EXE"), kStampRestore);
  ASSERT_TRUE(opened) << opened.Status();
  ASSERT_TRUE(target.FindString(id_.data(), 21, 0));
  ASSERT_EQ(target.FoundPos(), id_at_);
  const Bytes block(62, 0x4F);
  Bytes as_read = id_;
  as_read.insert(as_read.end(), 62, 0x07);
  testsupport::NoticedLines notices;
  // The 83 bytes as read are the 21 of the ID and the 62 of the old block; the new block goes 21
  // bytes into them.
  const WriteBackResult result =
      WriteBack(target, {target.SearchedSize(), id_at_, as_read, 21, block}, notices);
  ASSERT_EQ(result.kind, WriteBackResult::Kind::Written) << result.words;
  EXPECT_EQ(notices.lines, std::vector<std::string>{});
  Bytes back(62, 0);
  target.ReadBlockAt(id_at_ + 21, back.data(), 62);  // reads see the new file
  EXPECT_EQ(target.TakeError(), 0);
  EXPECT_EQ(back, block);
  target.Done();
  EXPECT_EQ(target.LastError(), 0);

  Bytes want = original_;
  std::copy(block.begin(), block.end(), want.begin() + id_at_ + 21);
  EXPECT_EQ(testsupport::ReadFile(path_), want);

  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // A different inode proves that the file was replaced and not written in place.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);  // kStampRestore on the new file
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename(), "sleeper");  // no copy left behind
    ++entries;
  }
  EXPECT_EQ(entries, 1u);

  // The running program still has its old image and still runs.
  EXPECT_TRUE(program_.StillRunning());
  // The old bytes must stay readable through the process although the name now leads to the new
  // file.
  EXPECT_EQ(testsupport::ReadFile(program_.Image()), original_);
}

}  // namespace
}  // namespace patchfile
