#include "host/names/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace host {
namespace {

// Runs in a directory of its own (the names are relative to it) and goes back afterwards.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    old_cwd_ = std::filesystem::current_path();
    for (const char* file : {"prog", "Tool.exe", "mixed.exe", "MIXED.exe", "dual.exe", "dual",
                             "Exact", "EXACT", "twin", "Twin",
                             "\xc3\xbc"
                             "ber.exe",
                             "sub.d/Inner.EXE", "sub.d/deeper/leaf", "Other/x.exe"}) {
      std::filesystem::create_directories(std::filesystem::path(dir_.Sub(file)).parent_path());
      testsupport::WriteFile(dir_.Sub(file), testsupport::Bytes{1});
    }
    std::filesystem::current_path(dir_.Path());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  testsupport::TempDir dir_;
  std::filesystem::path old_cwd_;
};

struct NameCase {
  const char* name;
  int error;
  const char* path;  // relative to the test directory
};

TEST_F(DosPathTest, ResolvesNamesTheWayDosWould) {
  const NameCase cases[] = {
      {"TOOL.EXE", 0, "Tool.exe"},
      {"tool.exe", 0, "Tool.exe"},
      {"PROG.EXE", 0, "prog"},      // no NAME.EXE: the bare NAME
      {"DUAL.EXE", 0, "dual.exe"},  // NAME.EXE first
      {"DUAL", 0, "dual"},
      {"EXACT", 0, "EXACT"},  // an exact match wins over the other spelling
      {"Exact", 0, "Exact"},
      {"EXACT.EXE", 0, "EXACT"},
      {"MIXED.EXE", ENOTUNIQ, nullptr},  // two spellings, neither exact
      {"TWIN.EXE", ENOTUNIQ, nullptr},   // ... also in the fallback
      {"\xc3\x9c"
       "BER.EXE",
       0,
       "\xc3\xbc"
       "ber.exe"},  // Ü matches ü
      {"SUB.D\\INNER.EXE", 0, "sub.d/Inner.EXE"},
      {"SUB.D/INNER.EXE", 0, "sub.d/Inner.EXE"},
      {".\\SUB.D\\DEEPER\\LEAF.EXE", 0, "./sub.d/deeper/leaf"},
      {"SUB.D\\..\\TOOL.EXE", 0, "sub.d/../Tool.exe"},
      {"OTHER\\\\X.EXE", 0, "Other/x.exe"},  // a doubled separator is one
      {"MISSING.EXE", ENOENT, nullptr},
      {"NOWHERE\\TOOL.EXE", ENOENT, nullptr},
      {"PROG\\X.EXE", ENOTDIR, nullptr},
      {"", ENOENT, nullptr},
  };
  for (const NameCase& c : cases) {
    std::string path;
    EXPECT_EQ(ResolveDosName(c.name, path), c.error) << c.name;
    if (c.path != nullptr) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

// What a lookup tried, for the reason under a failed open: the name, then the name without
// ".EXE" when it came to that, and every spelling that fits where several do.
TEST_F(DosPathTest, TellsWhatItTried) {
  struct TrailCase {
    const char* name;
    int error;
    std::vector<std::string> tried;
    std::vector<std::string> ambiguous;
  };
  const TrailCase cases[] = {
      {"TOOL.EXE", 0, {"TOOL.EXE"}, {}},
      {"PROG.EXE", 0, {"PROG.EXE", "PROG"}, {}},
      {"MISSING.EXE", ENOENT, {"MISSING.EXE", "MISSING"}, {}},
      {"SUB.D/DEEPER/NONE.EXE", ENOENT, {"SUB.D/DEEPER/NONE.EXE", "SUB.D/DEEPER/NONE"}, {}},
      {"NOWHERE\\TOOL.EXE", ENOENT, {"NOWHERE\\TOOL.EXE"}, {}},  // no folder: no fallback
      {"MIXED.EXE", ENOTUNIQ, {"MIXED.EXE"}, {"MIXED.exe", "mixed.exe"}},
      {"TWIN.EXE", ENOTUNIQ, {"TWIN.EXE", "TWIN"}, {"Twin", "twin"}},
      {"MISSING", ENOENT, {"MISSING"}, {}},
  };
  for (const TrailCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    DosNameTrail trail{{"stale"}, {"stale"}, "stale"};
    EXPECT_EQ(ResolveDosName(c.name, path, &trail), c.error);
    EXPECT_EQ(trail.names_tried, c.tried);
    EXPECT_EQ(trail.ambiguous, c.ambiguous);
  }
}

TEST_F(DosPathTest, ResolvesAbsoluteNames) {
  std::string path;
  ASSERT_EQ(ResolveDosName(dir_.Path() + "\\SUB.D\\INNER.EXE", path), 0);
  EXPECT_EQ(path, dir_.Sub("sub.d/Inner.EXE"));
}

}  // namespace
}  // namespace host
