// What a killed write-back left beside a file is removed by the next one: its private folder,
// with the copy in it; never a folder whose run is still under way, nor anything that only
// looks alike.
#include "host/update/leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_attributes.h"
#include "support/temp_dir.h"
#include "support/write_back_at.h"

namespace host {
namespace {

// One entry beside the file, made by `make` in the folder dir; what the clean-up must do.
struct LeftoverCase {
  const char* name;
  std::function<bool(const std::string& path)> make;
  const char* kept_why;  // the words of a lookalike that stays; null: removed (or silent)
  bool removed;
};

bool PrivateFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0;
}
bool WithCopy(const std::string& path) {
  if (!PrivateFolder(path)) return false;
  testsupport::WriteFile(path + "/prog", testsupport::ToBytes("copy"));
  return ::chmod((path + "/prog").c_str(), 04755) == 0;
}
bool OwnedByNobody(const std::string& path) {
  return ::lchown(path.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
}

// What a killed run leaves goes: its private folder, empty or with the unfinished copy (or the
// old file) in it, set-user-id already. What only looks alike stays, with the words of what
// it is: nothing proves it a killed run's, and removing it could take another user's files.
TEST(Leftovers, OnlyWhatProvesToBeAKilledRunsFolderGoes) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  testsupport::TempDir elsewhere;
  ASSERT_TRUE(elsewhere.Ok());
  ASSERT_TRUE(WithCopy(elsewhere.Sub("private")));
  testsupport::WriteFile(dir.Sub("prog"), testsupport::ToBytes("the file"));
  const bool root = ::geteuid() == 0;
  const std::vector<LeftoverCase> cases = {
      {".prog.huepatch-Ab12Cd", WithCopy, nullptr, true},
      {".prog.huepatch-EMPTY1", PrivateFolder, nullptr, true},
      {".prog.huepatch-open01", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; },
       "a folder with mode 0755", false},
      {".prog.huepatch-other1",
       [&](const std::string& p) {
         return WithCopy(p) && (!root || (OwnedByNobody(p) && OwnedByNobody(p + "/prog")));
       },
       root ? "a folder of nobody" : nullptr, !root},
      {".prog.huepatch-link01",
       [&](const std::string& p) {
         return ::symlink(elsewhere.Sub("private").c_str(), p.c_str()) == 0;
       },
       "a symbolic link", false},
      {".prog.huepatch-inlink",
       [](const std::string& p) {
         return PrivateFolder(p) && ::symlink("/etc/passwd", (p + "/prog").c_str()) == 0;
       },
       "a folder that holds more than a copy of the file", false},
      {".prog.huepatch-subdir",
       [](const std::string& p) {
         return PrivateFolder(p) && ::mkdir((p + "/prog").c_str(), 0700) == 0;
       },
       "a folder that holds more than a copy of the file", false},
      {".prog.huepatch-extra1",
       [](const std::string& p) {
         if (!WithCopy(p)) return false;
         testsupport::WriteFile(p + "/notes", testsupport::ToBytes("someone's"));
         return true;
       },
       "a folder that holds more than a copy of the file", false},
      {".prog.huepatch-linked",
       [&](const std::string& p) {
         return PrivateFolder(p) && ::link(dir.Sub("prog").c_str(), (p + "/prog").c_str()) == 0;
       },
       "a folder that holds more than a copy of the file", false},
      {".prog.huepatch-old123",
       [](const std::string& p) {
         testsupport::WriteFile(p, testsupport::ToBytes("old copy"));
         return ::chmod(p.c_str(), 04755) == 0;
       },
       "a regular file", false},
      {".prog.huepatch-fifo01", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "a FIFO", false},
      // Not this file's, or not named as a run names its folder: no word about them.
      {".prog.huepatch-Ab12Cd.kept", WithCopy, nullptr, false},
      {".prog.huepatch-toolong", WithCopy, nullptr, false},
      {".prog.huepatch-short", WithCopy, nullptr, false},
      {".other.huepatch-Ab12Cd", WithCopy, nullptr, false},
      {"prog.huepatch-Ab12Cd", WithCopy, nullptr, false},
  };
  for (const LeftoverCase& c : cases) ASSERT_TRUE(c.make(dir.Sub(c.name))) << c.name;
  // A run still under way holds its folder's lock: it stays, and nothing is said of it.
  ASSERT_TRUE(WithCopy(dir.Sub(".prog.huepatch-InUse1")));
  const int in_use = ::open(dir.Sub(".prog.huepatch-InUse1").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(in_use, 0);
  ASSERT_EQ(::flock(in_use, LOCK_EX), 0);
  const std::set<std::string> before = testsupport::Entries(dir.Path());

  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  patchfile::Leftovers found;
  EXPECT_EQ(RemoveCopyFolders(folder, "prog", found), 0);
  ::close(folder);
  ::close(in_use);

  std::set<std::string> removed, left = before;
  std::map<std::string, std::string> kept;
  for (const LeftoverCase& c : cases) {
    if (c.removed) removed.insert(c.name);
    if (c.removed) left.erase(c.name);
    if (c.kept_why != nullptr) kept[c.name] = c.kept_why;
  }
  EXPECT_EQ(std::set<std::string>(found.removed.begin(), found.removed.end()), removed);
  std::map<std::string, std::string> said;
  for (const patchfile::Leftovers::Kept& k : found.kept) said[k.name] = k.why;
  EXPECT_EQ(said, kept);
  EXPECT_EQ(testsupport::Entries(dir.Path()), left);
  // What stays keeps what is in it; nothing a link leads to was touched.
  EXPECT_EQ(testsupport::ReadFile(dir.Sub(".prog.huepatch-extra1/notes")),
            testsupport::ToBytes("someone's"));
  EXPECT_EQ(testsupport::Entries(dir.Sub(".prog.huepatch-inlink")), std::set<std::string>{"prog"});
  EXPECT_EQ(testsupport::ReadFile(elsewhere.Sub("private/prog")), testsupport::ToBytes("copy"));
  EXPECT_EQ(testsupport::ReadFile(dir.Sub("prog")), testsupport::ToBytes("the file"));
}

// A killed run's folder that cannot go (immutable) stays, and is told as such: not as a
// lookalike, which it is not.
TEST(Leftovers, AKilledRunsFolderThatCannotGoIsToldSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a folder immutable (chattr +i)";
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string stuck = dir.Sub(".prog.huepatch-Frozen");
  ASSERT_TRUE(WithCopy(stuck));
  ASSERT_TRUE(testsupport::ChangeInodeFlags(stuck, FS_IMMUTABLE_FL, 0));
  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  patchfile::Leftovers found;
  EXPECT_EQ(RemoveCopyFolders(folder, "prog", found), 0);
  ::close(folder);
  testsupport::ChangeInodeFlags(stuck, 0, FS_IMMUTABLE_FL);
  EXPECT_TRUE(found.removed.empty());
  EXPECT_TRUE(found.kept.empty());
  ASSERT_EQ(found.stuck.size(), 1u);
  EXPECT_EQ(found.stuck[0].name, ".prog.huepatch-Frozen");
  EXPECT_EQ(found.stuck[0].why, "Operation not permitted");
  EXPECT_EQ(testsupport::Entries(stuck), std::set<std::string>{"prog"});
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
