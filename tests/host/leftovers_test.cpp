// What a killed write-back left beside a file is removed by the next one: its private
// folders, with whatever stands in them, and the hidden copies of earlier versions; never a
// folder whose run is still under way, nor anything that only looks alike.
#include "host/update/leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/write_back_at.h"

namespace host {
namespace {

TEST(Leftovers, OnlyWhatAKilledRunLeftGoes) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  testsupport::WriteFile(dir.Sub("prog"), testsupport::ToBytes("the file"));
  // A private folder with the unfinished copy, set-user-id already; one empty; a hidden copy
  // an earlier version left (its full mode).
  ASSERT_EQ(::mkdir(dir.Sub(".prog.huepatch-Ab12Cd").c_str(), 0700), 0);
  testsupport::WriteFile(dir.Sub(".prog.huepatch-Ab12Cd/prog"), testsupport::ToBytes("copy"));
  ASSERT_EQ(::chmod(dir.Sub(".prog.huepatch-Ab12Cd/prog").c_str(), 04755), 0);
  ASSERT_EQ(::mkdir(dir.Sub(".prog.huepatch-EMPTY1").c_str(), 0700), 0);
  testsupport::WriteFile(dir.Sub(".prog.huepatch-old123"), testsupport::ToBytes("old copy"));
  ASSERT_EQ(::chmod(dir.Sub(".prog.huepatch-old123").c_str(), 04755), 0);
  // Alike, but not this file's leftovers, or not leftovers at all.
  const std::vector<std::string> kept = {"prog",
                                         ".prog.huepatch-toolong",
                                         ".prog.huepatch-short",
                                         ".other.huepatch-Ab12Cd",
                                         "prog.huepatch-Ab12Cd",
                                         ".prog.huepatch-link01",
                                         ".prog.huepatch-InUse1"};
  for (const std::string& name : {kept[1], kept[2], kept[3], kept[4]}) {
    testsupport::WriteFile(dir.Sub(name), testsupport::ToBytes("someone's"));
  }
  ASSERT_EQ(::symlink("prog", dir.Sub(".prog.huepatch-link01").c_str()), 0);
  // A run still under way holds its folder's lock.
  ASSERT_EQ(::mkdir(dir.Sub(".prog.huepatch-InUse1").c_str(), 0700), 0);
  const int in_use = ::open(dir.Sub(".prog.huepatch-InUse1").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(in_use, 0);
  ASSERT_EQ(::flock(in_use, LOCK_EX), 0);

  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::vector<std::string> removed;
  EXPECT_EQ(RemoveCopyFolders(folder, "prog", removed), 0);
  ::close(folder);
  ::close(in_use);

  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{".prog.huepatch-Ab12Cd", ".prog.huepatch-EMPTY1",
                                               ".prog.huepatch-old123"}));
  EXPECT_EQ(testsupport::Entries(dir.Path()), std::set<std::string>(kept.begin(), kept.end()));
  EXPECT_EQ(testsupport::ReadFile(dir.Sub("prog")), testsupport::ToBytes("the file"));
}

// A folder its user may write and enter but not read (mode 0311): nothing in it can be looked
// for, and the write-back of a file in it goes on.
TEST(Leftovers, AFolderThatCannotBeReadIsNoObstacle) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string folder = dir.Sub("wx"), path = dir.Sub("wx/data");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  testsupport::WriteFile(path, testsupport::ToBytes("0123"));
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(
      ::chown(folder.c_str(), testsupport::kNobody, testsupport::kNobody) == 0 || ::geteuid() != 0,
      true);
  ASSERT_EQ(
      ::chown(path.c_str(), testsupport::kNobody, testsupport::kNobody) == 0 || ::geteuid() != 0,
      true);
  ASSERT_EQ(::chmod(folder.c_str(), 0311), 0);
  const int result = testsupport::RunInChild([&] {
    if (!testsupport::BecomeNobody()) return 100;
    std::string words;
    return testsupport::WriteBackAt(path, 1, testsupport::ToBytes("x"), words);
  });
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("0x23"));
}

}  // namespace
}  // namespace host
