// --fix on the demo program, as a user meets it: --check names the pairs that cannot be
// read, --fix gives each the nearest readable byte and writes the block, and --check then
// passes. The demo runs afterwards in its new colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/launch.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

ProgramRun Tool(const testsupport::TempDir& dir, std::vector<std::string> arguments) {
  Command command;
  command.arguments = std::move(arguments);
  command.dir = dir.Path();
  command.no_terminal = true;
  return ProgramRun::ToEnd(command);
}

TEST(FixDemo, CheckThenFixThenCheckPasses) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  std::filesystem::copy_file(HUEDEMO_BINARY, dir.Sub("huedemo"));
  const testsupport::Bytes before = testsupport::ReadFile(dir.Sub("huedemo"));

  ProgramRun run = Tool(dir, {"--check", "huedemo"});
  EXPECT_EQ(run.status.code, 1);
  EXPECT_EQ(run.Stdout(),
            "3F 70 Status Line: 2.7:1, under 4.5:1\n"
            "2F 70 Window Highlight: 2.9:1, under 4.5:1\n");

  run = Tool(dir, {"--fix", "huedemo"});
  EXPECT_EQ(run.status.code, 0);
  // Bright white on cyan and on green: blue on cyan and black on green look nearest of the
  // text colours that reach 4.5:1 there.
  EXPECT_EQ(run.Stdout(),
            "Status Line: 3F -> 31 (4.7:1)\n"
            "Window Highlight: 2F -> 20 (7.1:1)\n");
  EXPECT_EQ(run.Stderr(), "HUEDEMO.EXE updated successfully\n");

  run = Tool(dir, {"--check", "huedemo"});
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.Stdout(), "");
  run = Tool(dir, {"--list", "huedemo"});
  EXPECT_EQ(run.Stdout(),
            "1E 0F Main Screen Text\n31 70 Status Line\n1F 0F Window Text\n"
            "20 70 Window Highlight\n1B 70 Window Border\n");

  // Only the two colour bytes changed in the whole file.
  const testsupport::Bytes after = testsupport::ReadFile(dir.Sub("huedemo"));
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
  EXPECT_EQ(changed, 2u);

  // A second --fix finds nothing to change and writes nothing.
  run = Tool(dir, {"--fix", "huedemo"});
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.Stdout(), "");
  EXPECT_EQ(run.Stderr(), "HUEDEMO.EXE not updated\nEvery pair can be read already\n");
  EXPECT_EQ(testsupport::ReadFile(dir.Sub("huedemo")), after);
}

}  // namespace
}  // namespace e2e
