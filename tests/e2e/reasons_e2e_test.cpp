// The line under every error line: what went wrong in a user's words, on the terminal under
// the line itself, for each kind of failure, with the target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// One row of the table below. The test body is the same for each kind of failure, so whatever sets
// a case apart has to be expressed in these fields.
struct ReasonCase {
  // Serves as the test's name as well as its printed form, so it must be unique in the table and
  // keep to letters, digits and underscores, which is what GoogleTest accepts.
  const char* what;
  // The whole argument list, options included; it replaces the one the command was made with.
  std::vector<std::string> arguments;
  std::function<void(const Target&)> arrange;  // beside the target prog, or over it
  std::vector<std::string> strace;             // faults injected, where the case needs them
  // Also decides how strictly the output is compared. The full disk is tried both ways: disk_full
  // goes through the window, while disk_full_by_set passes --set and expects no window.
  bool accept;                                 // the window shows and is accepted
  std::string line;
  std::string reason;
};

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, StandUnderTheirLines) {
  const ReasonCase& c = GetParam();
  // Only the cases that inject a fault depend on strace, so the others still run where tracing is
  // refused.
  if (!c.strace.empty() && !StraceWorks()) {
    GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  }
  Target target;
  ASSERT_TRUE(target.Ok());
  if (c.arrange) c.arrange(target);
  // Read after arrange has run, so that a target the case emptied or cut short is itself the state
  // that must survive.
  const Bytes before = ReadFile(target.Path());
  Command command = Huepatch(target.Dir(), "");
  command.arguments = c.arguments;
  if (!c.strace.empty()) {
    command.prefix = Strace("/dev/null", c.strace);
  }
  const ProgramRun run = c.accept ? ProgramRun::Accepting(command) : ProgramRun::ToEnd(command);
  ASSERT_TRUE(run.status.ended);
  // An error met before the window must keep it from appearing at all, and one met while writing
  // must come after it.
  EXPECT_EQ(run.screen_shown, c.accept);
  EXPECT_EQ(run.status.code, 1);
  // The program's newline reaches the test as "\r\n" because the terminal translates it on output.
  // The reason has to follow its line directly, with nothing between them.
  const std::string lines = c.line + "\r\n" + c.reason + "\r\n";
  // With the window, the output begins with its drawing, so only the end can be compared. Without
  // it the two lines must be the entire output, and a stray byte before or after them fails the
  // case.
  if (c.accept) {
    EXPECT_TRUE(run.Output().ends_with(lines)) << run.Screen();  // after the window
  } else {
    EXPECT_EQ(run.Output(), lines);
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
  EXPECT_TRUE(ReadFile(target.Path()) == before) << "the target as it was";
}

// "strace -P prog" with one call made to fail.
std::vector<std::string> Failing(const std::string& call, const std::string& error,
                                 const std::string& when) {
  // The when value picks which matching call fails. Failing("pread64", "EIO", "2") yields
  // inject=pread64:error=EIO:when=2, which lets the first read through and fails the second. The
  // table uses this to tell the search for the area (1) from the reading of the block (2). The -P
  // option limits the trace to calls that touch prog.
  return {"-P", "prog",
          "-e", "trace=" + call,
          "-e", "inject=" + call + ":error=" + error + ":when=" + when};
}

// The expected texts also pin down the lookup: a bare name is tried with the extension first, and
// the reason lists both attempts when neither gives a usable file. The error line changes with the
// stage reached, from initializing through opening and locating to updating. The last argument
// turns each case's what into its test name.
INSTANTIATE_TEST_SUITE_P(
    EachFailure, Reasons,
    ::testing::Values(ReasonCase{"missing",
                                 {"missing"},
                                 {},
                                 {},
                                 false,
                                 "Error initializing system",
                                 "MISSING.EXE, then MISSING: No such file or directory"},
                      ReasonCase{"missing_folder",
                                 {"nowhere/prog"},
                                 {},
                                 {},
                                 false,
                                 "Error initializing system",
                                 "NOWHERE/PROG.EXE: No such file or directory"},
                      ReasonCase{"directory",
                                 {"adir"},
                                 [](const Target& t) { fs::create_directory(t.Sub("adir")); },
                                 {},
                                 false,
                                 "Error initializing system",
                                 "ADIR.EXE, then ADIR: Is a directory"},
                      ReasonCase{"ambiguous",
                                 {"prog"},
                                 [](const Target& t) { WriteFile(t.Sub("Prog"), t.Original()); },
                                 {},
                                 false,
                                 "Error initializing system",
                                 "PROG.EXE, then PROG: Ambiguous: Prog and prog"},
                      ReasonCase{"ambiguous_with_extension",
                                 {"prog"},
                                 [](const Target& t) {
                                   // The plain prog still exists here, yet the expected reason
                                   // names PROG.EXE alone: two matches with the extension end the
                                   // lookup before the bare name is tried. The two names differ
                                   // only in case, so the folder must be case-sensitive.
                                   WriteFile(t.Sub("prog.exe"), t.Original());
                                   // Written second but named first in the expected reason, so the
                                   // order there is not that of creation.
                                   WriteFile(t.Sub("PROG.exe"), t.Original());
                                 },
                                 {},
                                 false,
                                 "Error initializing system",
                                 "PROG.EXE: Ambiguous: PROG.exe and prog.exe"},
                      ReasonCase{"no_area",
                                 {"prog"},
                                 [](const Target& t) { WriteFile(t.Path(), Bytes(8000, 'x')); },
                                 {},
                                 false,
                                 "Unable to open PROG.EXE for configuration",
                                 "No configuration area in 8000 bytes"},
                      ReasonCase{"empty",
                                 {"prog"},
                                 [](const Target& t) { WriteFile(t.Path(), {}); },
                                 {},
                                 false,
                                 "Unable to open PROG.EXE for configuration",
                                 "The file is empty"},
                      ReasonCase{"search_read_fails",
                                 {"prog"},
                                 {},
                                 Failing("pread64", "EIO", "1"),
                                 false,
                                 "Unable to open PROG.EXE for configuration",
                                 "Input/output error"},
                      ReasonCase{"short_block",
                                 {"prog"},
                                 [](const Target& t) {
                                   // The count in the reason holds only if this layout puts the
                                   // block at the very end of the file. The cut of 22 then comes
                                   // wholly out of the block, and 62 - 22 = 40 bytes remain after
                                   // the ID.
                                   Bytes bytes = TargetBytes(Layout(300, 0));
                                   bytes.resize(bytes.size() - 22);  // 40 of the block's 62 bytes
                                   WriteFile(t.Path(), bytes);
                                 },
                                 {},
                                 false,
                                 "Error locating colors block in PROG.EXE",
                                 "Only 40 bytes follow the ID; the block needs 62"},
                      ReasonCase{"nothing_after_the_id",
                                 {"prog"},
                                 [](const Target& t) {
                                   Bytes bytes = TargetBytes(Layout(300, 0));
                                   // Taking off all 62 bytes ends the file right behind the ID,
                                   // which is still found. That is the boundary of the short block
                                   // above, and it has its own wording instead of a count of 0.
                                   bytes.resize(bytes.size() - 62);
                                   WriteFile(t.Path(), bytes);
                                 },
                                 {},
                                 false,
                                 "Error locating colors block in PROG.EXE",
                                 "No byte follows the ID; the block needs 62"},
                      ReasonCase{"block_read_fails",
                                 {"prog"},
                                 {},
                                 Failing("pread64", "EIO", "2"),
                                 false,
                                 "Error locating colors block in PROG.EXE",
                                 "Input/output error"},
                      ReasonCase{"disk_full",
                                 {"prog"},
                                 {},
                                 Failing("pwrite64", "ENOSPC", "1"),
                                 true,
                                 "Error updating colors block in PROG.EXE",
                                 "No space left on device"},
                      ReasonCase{"disk_full_by_set",
                                 {"--set", "status=5E", "prog"},
                                 {},
                                 Failing("pwrite64", "ENOSPC", "1"),
                                 false,
                                 "Error updating colors block in PROG.EXE",
                                 "No space left on device"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace e2e
