// The update of a file a program runs from: the copy that replaces it carries everything the
// file had and widens nothing, and where that cannot be, the file stays exactly as it was.
// Writes in place keep what a write clears.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "host/files/target_opener.h"
#include "support/child_process.h"
#include "support/file_attributes.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "support/write_back_at.h"

namespace host {
namespace {

using testsupport::PrintTo;

using testsupport::Quietly;

constexpr gid_t kStaff = 50;  // Debian's group "staff"

bool IsRoot() {
  return ::geteuid() == 0;
}

using Metadata = testsupport::FileMetadata;
using testsupport::MetadataOf;
using testsupport::SetCapability;

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    testsupport::WriteFile(path_, testsupport::ReadFile("/bin/sleep"));
    ASSERT_EQ(::chmod(path_.c_str(), 0755), 0);
    image_ = testsupport::ReadFile(path_);
  }

  // One update that writes "X" at offset 1, from a file opened before the program starts
  // when running (the program then starts while the file is only read, as a user may do).
  int Patch(bool running, std::string& refusal) {
    return PatchAt(path_, running ? &program_ : nullptr, refusal);
  }

  // The write-back of "X" at offset 1 of the file at path, opened before program (if any)
  // starts from it; before is called just before the write-back.
  static int PatchAt(const std::string& path, testsupport::RunningProgram* program,
                     std::string& refusal, const std::function<bool()>& before = {}) {
    testsupport::HostPathOpener opener;
    patchfile::PatchFile target(opener);
    if (!target.Init(path, patchfile::kStampSystem)) return -2;
    if (program != nullptr && !program->Start(path)) return -1;
    if (before && !before()) return -3;
    testsupport::NoticedLines notices;
    const patchfile::WriteBackResult result =
        testsupport::WriteBackAt(target, 1, testsupport::Bytes{'X'}, notices);
    refusal = result.words;
    return result.kind == patchfile::WriteBackResult::Kind::Written
               ? 0
               : result.error - patchfile::kIoErrorOffset;
  }

  testsupport::Bytes Patched() const {
    testsupport::Bytes want = image_;
    want[1] = 'X';
    return want;
  }

  std::set<std::string> Entries() const { return testsupport::Entries(dir_.Path()); }

  testsupport::TempDir dir_;
  std::string path_ = dir_.Sub("prog");
  testsupport::Bytes image_;
  testsupport::RunningProgram program_;
};

// Each kind of metadata on its own, set up as a user would (tools where they set it best):
// the replaced file has it exactly, and nothing more.
struct MetadataCase {
  const char* name;
  bool needs_root;
  std::function<bool(const std::string& path, const std::string& dir)> apply;
};

const MetadataCase kMetadataCases[] = {
    {"user attribute", false,
     [](const std::string& p, const std::string&) {
       return testsupport::SetAttribute(p, "user.origin", "built by hand\n\x01\xff");
     }},
    {"trusted attribute", true,
     [](const std::string& p, const std::string&) {
       return testsupport::SetAttribute(p, "trusted.huepatch", "kept");
     }},
    // A named group with more rights than the owning group: the mask shows in the group bits.
    // Without the ACL, those bits would give the owning group write access.
    {"ACL with a mask", false,
     [](const std::string& p, const std::string&) {
       return Quietly("setfacl -m g:staff:rwx,g::r-x '" + p + "'");
     }},
    {"capability", true, [](const std::string& p, const std::string&) { return SetCapability(p); }},
    {"owner, group and set-id bits", true,
     [](const std::string& p, const std::string&) {
       return ::chown(p.c_str(), testsupport::kNobody, kStaff) == 0 &&
              ::chmod(p.c_str(), 06750) == 0;
     }},
    {"set-id bits with a capability", true,
     [](const std::string& p, const std::string&) {
       return ::chmod(p.c_str(), 04755) == 0 && SetCapability(p);
     }},
    // Flags a user sets with chattr: no dump, no access time, synchronous writes.
    {"chattr flags", true,
     [](const std::string& p, const std::string&) {
       return testsupport::ChangeInodeFlags(p, FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL, 0);
     }},
    // The folder's default ACL would give a new file an ACL the file never had.
    {"folder with a default ACL", false,
     [](const std::string&, const std::string& d) {
       return Quietly("setfacl -d -m g:staff:rwx '" + d + "'");
     }},
};

// One test a case: a case this machine cannot set up (no root, no such tool, a file system
// that keeps no such metadata) is skipped and shows as skipped.
class EachMetadata : public ReplacementTest, public ::testing::WithParamInterface<MetadataCase> {};

TEST_P(EachMetadata, TheCopyCarriesItAndWidensNothing) {
  const MetadataCase& c = GetParam();
  if (c.needs_root && !IsRoot()) GTEST_SKIP() << "needs root to set " << c.name;
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.Sub("prog");
  testsupport::WriteFile(path, image_);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  if (!c.apply(path, dir.Path())) GTEST_SKIP() << "no " << c.name << " here (tool or file system)";
  const Metadata before = MetadataOf(path);
  const ino_t inode = InodeOf(path);

  std::string refusal;
  testsupport::RunningProgram program;
  EXPECT_EQ(PatchAt(path, &program, refusal), 0) << refusal;

  EXPECT_NE(InodeOf(path), inode) << "replaced";
  EXPECT_EQ(testsupport::ReadFile(path), Patched());
  EXPECT_EQ(MetadataOf(path), before);
  EXPECT_TRUE(program.StillRunning());
  EXPECT_EQ(testsupport::Entries(dir.Path()), std::set<std::string>{"prog"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachMetadata, ::testing::ValuesIn(kMetadataCases),
                         [](const auto& info) { return testsupport::CamelName(info.param.name); });

// A second name would keep the old bytes while the run says "updated": never split.
TEST_F(ReplacementTest, AFileWithOtherHardLinksIsLeftAsItWas) {
  const std::string second = dir_.Sub("prog2");
  ASSERT_EQ(::link(path_.c_str(), second.c_str()), 0);
  const ino_t inode = InodeOf(path_);
  std::string refusal;
  EXPECT_EQ(Patch(true, refusal), EMLINK);
  EXPECT_EQ(refusal, "The file has 1 other hard link, which a replacement would split");
  EXPECT_EQ(InodeOf(path_), inode);
  EXPECT_EQ(InodeOf(second), inode);
  EXPECT_EQ(testsupport::ReadFile(path_), image_);
  EXPECT_EQ(Entries(), (std::set<std::string>{"prog", "prog2"}));
}

// Immutable or append-only files refuse every change; an append-only folder lets a copy in
// but never lets it take the file's place or go again. Each is refused before anything is
// made, with the reason.
TEST_F(ReplacementTest, AFrozenFileOrFolderIsLeftAsItWas) {
  if (!IsRoot()) GTEST_SKIP() << "needs root (CAP_LINUX_IMMUTABLE) to set chattr flags";
  struct Case {
    const char* what;
    bool folder;
    int flag;
    bool running;
    const char* refusal;
  };
  const Case cases[] = {
      {"immutable file", false, FS_IMMUTABLE_FL, true, "The file is immutable (chattr +i)"},
      {"append-only file", false, FS_APPEND_FL, true, "The file is append-only (chattr +a)"},
      {"append-only folder", true, FS_APPEND_FL, true, "The folder is append-only (chattr +a)"},
      {"immutable folder", true, FS_IMMUTABLE_FL, true, "The folder is immutable (chattr +i)"},
      {"immutable file, in place", false, FS_IMMUTABLE_FL, false,
       "The file is immutable (chattr +i)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Sub("prog");
    testsupport::WriteFile(path, image_);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    const ino_t inode = InodeOf(path);
    testsupport::RunningProgram program;
    const std::string frozen = c.folder ? dir.Path() : path;
    std::string refusal;
    const int result = PatchAt(path, c.running ? &program : nullptr, refusal,
                               [&] { return testsupport::ChangeInodeFlags(frozen, c.flag, 0); });
    if (result == -3) GTEST_SKIP() << "this file system keeps no chattr flags";
    EXPECT_EQ(result, EPERM);
    EXPECT_EQ(refusal, c.refusal);
    ASSERT_TRUE(testsupport::ChangeInodeFlags(frozen, 0, c.flag));
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(testsupport::ReadFile(path), image_);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// An attribute the copy cannot take (here the capability, which only CAP_SETFCAP may set):
// nothing is replaced, no copy stays, and the reason names the attribute.
TEST_F(ReplacementTest, AnAttributeTheCopyCannotTakeLeavesTheFileAsItWas) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to give a user's file a capability";
  ASSERT_EQ(::chown(dir_.Path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  ASSERT_EQ(::chown(path_.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  if (!SetCapability(path_)) GTEST_SKIP() << "no setcap here";
  const Metadata before = MetadataOf(path_);
  const ino_t inode = InodeOf(path_);
  ASSERT_TRUE(program_.Start(path_));
  const int result = testsupport::RunInChild([&] {
    if (!testsupport::BecomeNobody()) return 2;
    std::string refusal;
    if (PatchAt(path_, nullptr, refusal) != EPERM) return 4;
    return refusal.find("security.capability") != std::string::npos ? 0 : 5;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(InodeOf(path_), inode);
  EXPECT_EQ(testsupport::ReadFile(path_), image_);
  EXPECT_EQ(MetadataOf(path_), before);
  EXPECT_EQ(Entries(), std::set<std::string>{"prog"});
}

// A write clears set-id bits (for a writer without CAP_FSETID) and always the capability: a
// write in place puts them back, and is not made when it could not.
TEST_F(ReplacementTest, AWriteInPlaceKeepsWhatAWriteClears) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to set capabilities and owners";
  if (!SetCapability(path_)) GTEST_SKIP() << "no setcap here";
  ASSERT_EQ(::chmod(path_.c_str(), 04755), 0);
  const Metadata with_capability = MetadataOf(path_);
  const ino_t inode = InodeOf(path_);
  std::string refusal;
  EXPECT_EQ(Patch(false, refusal), 0) << refusal;
  EXPECT_EQ(testsupport::ReadFile(path_), Patched());
  EXPECT_EQ(MetadataOf(path_), with_capability) << "as root";
  EXPECT_NE(InodeOf(path_), inode) << "where the folder takes a copy, it is replaced";

  // The owner, unprivileged, in a folder it may not write: written in place, the set-id bit
  // comes back, a capability it could never set again stops the write.
  testsupport::WriteFile(path_, image_);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(path_.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  ASSERT_EQ(::chmod(path_.c_str(), 04755), 0);
  const ino_t owned_inode = InodeOf(path_);
  const int set_id = testsupport::RunInChild([&] {
    std::string why;
    return testsupport::BecomeNobody() && Patch(false, why) == 0 ? 0 : 1;
  });
  EXPECT_EQ(set_id, 0);
  EXPECT_EQ(testsupport::ReadFile(path_), Patched());
  EXPECT_EQ(MetadataOf(path_).mode & 07777, 04755u);
  EXPECT_EQ(InodeOf(path_), owned_inode) << "in place";

  testsupport::WriteFile(path_, image_);
  ASSERT_TRUE(SetCapability(path_));
  const Metadata owned = MetadataOf(path_);
  const int capability = testsupport::RunInChild([&] {
    std::string why;
    if (!testsupport::BecomeNobody() || Patch(false, why) != EPERM) return 1;
    return why.find("security.capability") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(capability, 0);
  EXPECT_EQ(testsupport::ReadFile(path_), image_);
  EXPECT_EQ(MetadataOf(path_), owned);
}

}  // namespace
}  // namespace host
