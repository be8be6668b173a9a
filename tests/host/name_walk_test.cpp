// A name walked by the tool itself: links read and followed one at a time, each by the rule for
// folders others may write, and the real name of where the walk ended.
#include "host/names/name_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace host {
namespace {

class NameWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_EQ(::mkdir(Sub("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Sub("real/sub").c_str(), 0755), 0);
    testsupport::WriteFile(Sub("real/file"), testsupport::ToBytes("file"));
    ASSERT_EQ(::mkdir(Sub("shared").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Sub("shared").c_str(), 01777), 0);
    const std::vector<std::pair<const char*, std::string>> links = {
        {"abs", Sub("real/file")},
        {"rel", "real/file"},
        {"chain", "rel"},
        {"dirlink", "real"},
        {"up", "real/sub/.."},
        {"loop", "loop"},
        {"dangling", "nowhere"},
        {"root", "/"},
        {"shared/mine", "../real/file"},
        {"shared/theirs", "../real/file"},
        {"shared/theirsdir", "../real"},
    };
    for (const auto& [name, target] : links) {
      ASSERT_EQ(::symlink(target.c_str(), Sub(name).c_str()), 0) << name;
    }
  }
  std::string Sub(const std::string& name) const { return dir_.Sub(name); }

  testsupport::TempDir dir_;
};

// Where each name leads, by its real name, and whether a link was on the way.
TEST_F(NameWalkTest, FollowsLinksItselfAndKnowsTheRealName) {
  struct Case {
    std::string path;
    int error;
    std::string whole;
    bool through_link;
  };
  const std::string file = Sub("real/file");
  const std::vector<Case> cases = {
      {file, 0, file, false},
      {Sub("real/./sub/../file"), 0, file, false},
      {Sub("abs"), 0, file, true},
      {Sub("rel"), 0, file, true},
      {Sub("chain"), 0, file, true},
      {Sub("dirlink/file"), 0, file, true},
      {Sub("up/file"), 0, file, true},
      {Sub("shared/mine"), 0, file, true},  // the caller's own link
      {Sub("real/sub"), 0, Sub("real/sub"), false},
      {Sub("root"), 0, "/", true},
      {Sub("loop"), ELOOP, "", false},
      {Sub("dangling"), ENOENT, "", false},
      {Sub("real/file/x"), ENOTDIR, "", false},
      {"", ENOENT, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WalkedName walked;
    ASSERT_EQ(WalkName(c.path, walked), c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(walked.whole, c.whole);
    EXPECT_EQ(walked.through_link, c.through_link);
    EXPECT_EQ(walked.kernel_place, nullptr);
    struct stat walked_to {
    }, followed{};
    ASSERT_EQ(StatWalked(walked, walked_to), 0);
    ASSERT_EQ(::stat(c.path.c_str(), &followed), 0);
    EXPECT_EQ(walked_to.st_ino, followed.st_ino) << "where the kernel's own walk leads";
  }
}

// What the walk found is what is opened: an entry that became a link after the walk, or a
// folder on the way that did, is met as it is now, never followed.
TEST_F(NameWalkTest, WhatBecameALinkAfterTheWalkIsNotFollowed) {
  WalkedName walked;
  ASSERT_EQ(WalkName(Sub("real/sub/../file"), walked), 0);
  testsupport::WriteFile(Sub("elsewhere"), testsupport::ToBytes("elsewhere"));
  ASSERT_EQ(::rename(Sub("real/file").c_str(), Sub("moved").c_str()), 0);
  ASSERT_EQ(::symlink(Sub("elsewhere").c_str(), Sub("real/file").c_str()), 0);
  UniqueFd fd;
  EXPECT_EQ(OpenWalked(walked, O_RDONLY | O_CLOEXEC, fd), ELOOP);
  struct stat st {};
  ASSERT_EQ(StatWalked(walked, st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The folder the walk ended in is held open: renaming it away and putting a link to another
  // folder at its name changes nothing for the walk's entry.
  ASSERT_EQ(::unlink(Sub("real/file").c_str()), 0);
  ASSERT_EQ(::rename(Sub("moved").c_str(), Sub("real/file").c_str()), 0);
  ASSERT_EQ(::rename(Sub("real").c_str(), Sub("real-moved").c_str()), 0);
  ASSERT_EQ(::mkdir(Sub("decoy").c_str(), 0755), 0);
  testsupport::WriteFile(Sub("decoy/file"), testsupport::ToBytes("decoy"));
  ASSERT_EQ(::symlink(Sub("decoy").c_str(), Sub("real").c_str()), 0);
  ASSERT_EQ(OpenWalked(walked, O_RDONLY | O_CLOEXEC, fd), 0);
  char text[8] = {};
  EXPECT_EQ(::read(fd.Get(), text, sizeof text), 4);
  EXPECT_STREQ(text, "file");
}

// A relative name's real name starts at the working folder.
TEST_F(NameWalkTest, ARelativeNameIsNamedFromTheWorkingFolder) {
  const int result = testsupport::RunInChild([&] {
    if (::chdir(dir_.Path().c_str()) != 0) return 100;
    WalkedName walked;
    if (WalkName("dirlink/../real/file", walked) != 0) return 1;
    return walked.whole == Sub("real/file") ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(NameWalkTest, TellsAFolderOfTheKernelsOnTheWay) {
  WalkedName walked;
  ASSERT_EQ(WalkName("/proc/self/status", walked), 0);
  EXPECT_STREQ(walked.kernel_place, "/proc");
}

// Another user's link in a sticky folder all may write is not followed, at the end of the
// name or on the way; the folder's owner's link is.
TEST_F(NameWalkTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  for (const char* link : {"shared/theirs", "shared/theirsdir"}) {
    ASSERT_EQ(::lchown(Sub(link).c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  }
  for (const std::string& name : {Sub("shared/theirs"), Sub("shared/theirsdir/file")}) {
    SCOPED_TRACE(name);
    WalkedName walked;
    std::string refusal;
    EXPECT_EQ(WalkName(name, walked, &refusal), EACCES);
    EXPECT_TRUE(refusal.starts_with(Sub("shared/theirs"))) << refusal;
    EXPECT_NE(refusal.find(" is a symbolic link of nobody in a folder anyone may write"),
              std::string::npos)
        << refusal;
  }
  // The folder nobody's own: nobody's link there is followed, as the kernel's rule has it.
  ASSERT_EQ(::chown(Sub("shared").c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  WalkedName walked;
  EXPECT_EQ(WalkName(Sub("shared/theirs"), walked), 0);
  EXPECT_EQ(walked.whole, Sub("real/file"));
}

}  // namespace
}  // namespace host
