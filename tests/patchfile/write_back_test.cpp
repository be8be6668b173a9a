// The write-back's rule, step by step, on real files with any step made to fail: nothing is
// written before the lock is held and the file found as it was read; a failure after a write
// puts the old bytes back, one after a swap swaps back; files with set-id bits are replaced
// where their folder allows and written in place where it does not.
#include "patchfile/write_back.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "support/write_back_at.h"

namespace patchfile {
namespace {

using testsupport::PrintTo;

using testsupport::Bytes;
using Steps = std::vector<std::string>;
using Kind = WriteBackResult::Kind;

const Steps kChecks = {"OpenForWriting", "Lock", "CheckAtName", "RemoveLeftovers",
                       "CarriesPrivileges"};

// Takes the first list by value, so the shared lists it extends stay as they are.
Steps Then(Steps steps, const Steps& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// The record that survives a crash (BeforeWrite) comes after every check, before any write.
const Steps kInPlace = Then(kChecks, {"BeforeWrite", "WriteInPlace", "SyncInPlace"});
const Steps kReplaced =
    Then(kChecks, {"CheckReplaceable", "BeforeWrite", "MakeCopy", "WriteCopy", "FinishCopy",
                   "Exchange", "CheckExchanged", "SyncFolder", "Commit"});

// Decides how the target is prepared: SetUid gets mode 04755, and Running is started before the
// write. When replacing is refused, the first falls back to writing in place, while the second has
// to fail.
enum class File { Plain, SetUid, Running };

// A fault maps a step's name to the errno it gives. The failing step is still listed in steps,
// followed by whatever undoes the earlier ones.
struct Case {
  const char* what;
  File file;
  std::map<std::string, int> faults;
  Kind kind;
  Steps steps;  // the steps made, in order
};

const Case kCases[] = {
    {"a plain file, in place", File::Plain, {}, Kind::Written, kInPlace},
    {"opening for writing fails",
     File::Plain,
     {{"OpenForWriting", EACCES}},
     Kind::Failed,
     {"OpenForWriting"}},
    {"the lock is not had",
     File::Plain,
     {{"Lock", EWOULDBLOCK}},
     Kind::Failed,
     {"OpenForWriting", "Lock"}},
    {"the lock wait is cancelled",
     File::Plain,
     {{"Lock", ECANCELED}},
     Kind::Cancelled,
     {"OpenForWriting", "Lock"}},
    {"leftovers cannot be looked for",
     File::Plain,
     {{"RemoveLeftovers", EIO}},
     Kind::Failed,
     {"OpenForWriting", "Lock", "CheckAtName", "RemoveLeftovers"}},
    // Nothing beside the file is touched under a lock that guards another file.
    {"another file at the name",
     File::Plain,
     {{"CheckAtName", ESTALE}},
     Kind::Failed,
     {"OpenForWriting", "Lock", "CheckAtName"}},
    {"the privileges cannot be read",
     File::Plain,
     {{"CarriesPrivileges", EIO}},
     Kind::Failed,
     kChecks},
    {"the write fails",
     File::Plain,
     {{"WriteInPlace", ENOSPC}},
     Kind::Failed,
     Then(kChecks, {"BeforeWrite", "WriteInPlace"})},
    // The write reached the file: the old bytes go back, and are synced.
    {"the sync fails",
     File::Plain,
     {{"SyncInPlace", EIO}},
     Kind::Failed,
     Then(kInPlace, {"WriteInPlace", "SyncInPlace"})},
    {"set-id bits: replaced", File::SetUid, {}, Kind::Written, kReplaced},
    {"set-id bits, the folder takes no copy: in place",
     File::SetUid,
     {{"CheckReplaceable", EACCES}},
     Kind::Written,
     Then(kChecks, {"CheckReplaceable", "BeforeWrite", "WriteInPlace", "SyncInPlace"})},
    {"a running program: replaced", File::Running, {}, Kind::Written, kReplaced},
    {"a running program that cannot be replaced",
     File::Running,
     {{"CheckReplaceable", EMLINK}},
     Kind::Failed,
     Then(kChecks, {"CheckReplaceable"})},
    {"the copy fails",
     File::Running,
     {{"FinishCopy", EIO}},
     Kind::Failed,
     Then(kChecks, {"CheckReplaceable", "BeforeWrite", "MakeCopy", "WriteCopy", "FinishCopy"})},
    {"the swap fails",
     File::Running,
     {{"Exchange", EXDEV}},
     Kind::Failed,
     Then(kChecks,
          {"CheckReplaceable", "BeforeWrite", "MakeCopy", "WriteCopy", "FinishCopy", "Exchange"})},
    // What came out is not the file read, or the swap is not on disk: swapped back.
    {"another file came out of the swap",
     File::Running,
     {{"CheckExchanged", ESTALE}},
     Kind::Failed,
     Then(kChecks, {"CheckReplaceable", "BeforeWrite", "MakeCopy", "WriteCopy", "FinishCopy",
                    "Exchange", "CheckExchanged", "ExchangeBack", "SyncFolder"})},
    {"the swap cannot be synced",
     File::Running,
     {{"SyncFolder", EIO}},
     Kind::Failed,
     Then(kChecks, {"CheckReplaceable", "BeforeWrite", "MakeCopy", "WriteCopy", "FinishCopy",
                    "Exchange", "CheckExchanged", "SyncFolder", "ExchangeBack", "SyncFolder"})},
};

class WriteBackRule : public ::testing::TestWithParam<Case> {};

TEST_P(WriteBackRule, MakesItsStepsInOrderAndKeepsTheFileWhole) {
  const Case& c = GetParam();
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.Sub("prog");
  testsupport::WriteFile(path, testsupport::ReadFile("/bin/sleep"));
  ASSERT_EQ(::chmod(path.c_str(), c.file == File::SetUid ? 04755 : 0755), 0);
  const Bytes original = testsupport::ReadFile(path);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  testsupport::HostPathOpener opener;
  opener.faults = c.faults;
  PatchFile target(opener);
  ASSERT_TRUE(target.Init(path, kStampSystem));
  testsupport::RunningProgram program;
  if (c.file == File::Running) {
    ASSERT_TRUE(program.Start(path));
  }
  testsupport::NoticedLines notices;
  notices.steps = &opener.steps;
  const WriteBackResult result = testsupport::WriteBackAt(target, 1, Bytes{'X'}, notices);
  target.Done();

  EXPECT_EQ(result.kind, c.kind) << result.words;
  if (c.kind == Kind::Failed) {
    EXPECT_EQ(result.error, kIoErrorOffset + c.faults.begin()->second);
  }
  EXPECT_EQ(opener.steps, c.steps);
  Bytes want = original;
  if (c.kind == Kind::Written) want[1] = 'X';
  EXPECT_EQ(testsupport::ReadFile(path), want);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  const bool replaced = c.kind == Kind::Written && c.steps.back() == "Commit";
  EXPECT_EQ(after.st_ino != before.st_ino, replaced);
  EXPECT_EQ(testsupport::Entries(dir.Path()), std::set<std::string>{"prog"});
  EXPECT_EQ(notices.lines, Steps{});
}

// "a plain file, in place" is APlainFileInPlace.
INSTANTIATE_TEST_SUITE_P(Steps, WriteBackRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testsupport::CamelName(info.param.what); });

// The checks under the lock: a file not as it was read is not written at all.
TEST(WriteBackRule, AChangedFileIsNotWritten) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.Sub("data");
  testsupport::WriteFile(path, testsupport::ToBytes("0123456789"));
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "grown" : "rewritten");
    testsupport::WriteFile(path, testsupport::ToBytes("0123456789"));
    testsupport::HostPathOpener opener;
    PatchFile target(opener);
    ASSERT_TRUE(target.Init(path, kStampSystem));
    const Bytes as_read = testsupport::ToBytes("23");
    const Bytes changed = testsupport::ToBytes(grown ? "0123456789+" : "01x3456789");
    testsupport::WriteFile(path, changed);
    testsupport::NoticedLines notices;
    notices.steps = &opener.steps;
    const WriteBackResult result =
        WriteBack(target, {10, 2, as_read, 0, testsupport::ToBytes("ab")}, notices);
    EXPECT_EQ(result.kind, Kind::Changed);
    EXPECT_EQ(opener.steps, Steps(kChecks.begin(), kChecks.end() - 1)) << "nothing after the check";
    EXPECT_EQ(testsupport::ReadFile(path), changed);
  }
}

}  // namespace
}  // namespace patchfile
