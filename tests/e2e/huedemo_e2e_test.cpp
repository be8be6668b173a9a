// The built demo program as a process, where it cannot drive the terminal: one line on
// standard error saying why, exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/launch.h"

namespace e2e {
namespace {

TEST(HuedemoProcess, WithoutAUsableTerminalSaysWhyAndEndsWithOne) {
  struct Case {
    const char* name;
    bool no_terminal;  // a session of its own, with no controlling terminal
    const char* term;  // else a terminal of this type, which cannot place the cursor
    const char* cause;
  };
  const Case cases[] = {
      {"no terminal", true, "xterm", "No controlling terminal"},
      {"dumb", false, "dumb", "TERM=dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command command;
    command.binary = HUEDEMO_BINARY;
    command.no_terminal = c.no_terminal;
    command.terminal.env = {std::string("TERM=") + c.term, "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    const ProgramRun run = ProgramRun::ToEnd(command);
    ASSERT_TRUE(run.status.ended);
    EXPECT_EQ(run.status.code, 1);
    const std::string line = c.no_terminal ? run.Stderr() : run.Output();
    EXPECT_TRUE(line.starts_with("huedemo: ")) << line;
    EXPECT_NE(line.find(c.cause), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    if (c.no_terminal) {
      EXPECT_EQ(run.Stdout(), "");
      EXPECT_EQ(run.Output(), "") << "nothing reaches the terminal it has not got";
    }
  }
}

}  // namespace
}  // namespace e2e
