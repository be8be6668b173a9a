// Which stream each of the tool's lines takes, on a terminal: every message on standard
// error, ending in LF; standard output for data alone; the window on the terminal itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"

namespace e2e {
namespace {

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct StreamCase {
  const char* what;
  std::vector<std::string> arguments;
  bool to_null;     // 2>/dev/null, else 2>log
  std::string log;  // what the log holds
  std::string out;  // what standard output holds
  int code;
};

// The first two cases are the report's own: `huepatch --list missing 2>/dev/null` printed on
// the terminal all the same, and `2>log` caught nothing (the lines went to /dev/tty).
TEST(Streams, MessagesGoToStandardErrorAndEndInLf) {
  const std::string missing =
      "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n";
  const StreamCase cases[] = {
      {"--list missing 2>/dev/null", {"--list", "missing"}, true, "", "", 1},
      {"--list missing 2>log", {"--list", "missing"}, false, missing, "", 1},
      {"missing 2>log", {"missing"}, false, missing, "", 1},
      {"no argument 2>log", {}, false, "Syntax: HUEPATCH [filespec{.exe}]\n", "", 0},
      {"bad option 2>log",
       {"--bogus"},
       false,
       "Unknown option --bogus: huepatch --help lists the options, and a name that starts with "
       "- goes after --\nSyntax: HUEPATCH [filespec{.exe}]\n",
       "",
       1},
      {"--set 2>log",
       {"--set", "status=5E", "prog"},
       false,
       "PROG.EXE updated successfully\n",
       "",
       0},
      {"--list 2>log",
       {"--list", "prog"},
       false,
       "",
       "80 81 Main Screen Text\n5E 87 Status Line\nB2 B3 Window Text\nB4 B5 Window Highlight\n"
       "B6 B7 Window Border\n",
       0},
  };
  Target target;  // the --set case before the --list one: its status pair is 5E then
  ASSERT_TRUE(target.Ok());
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir logs;
    Command command;
    command.arguments = c.arguments;
    command.dir = target.Dir();
    command.stdout_path = logs.Sub("out");
    command.stderr_path = c.to_null ? "/dev/null" : logs.Sub("log");
    const ProgramRun run = ProgramRun::ToEnd(command);
    ASSERT_TRUE(run.status.ended);
    EXPECT_EQ(run.status.code, c.code);
    EXPECT_EQ(run.Output(), "") << "nothing on the terminal";
    if (!c.to_null) {
      EXPECT_EQ(Text(ReadFile(logs.Sub("log"))), c.log);
    }
    EXPECT_EQ(Text(ReadFile(logs.Sub("out"))), c.out);
  }
}

// The window draws on the terminal, whatever standard error is; the outcome line goes to
// standard error once the window has closed.
TEST(Streams, TheWindowsLineGoesToStandardErrorAfterTheScreen) {
  for (const char* key : {"\x1b", "7\n"}) {
    const bool accepts = key[0] == '7';
    SCOPED_TRACE(accepts ? "accepted" : "left with Esc");
    Target target;
    ASSERT_TRUE(target.Ok());
    testsupport::TempDir logs;
    Command command = Huepatch(target.Dir(), "prog");
    command.stdout_path = logs.Sub("out");
    command.stderr_path = logs.Sub("log");
    ProgramRun run;
    ASSERT_TRUE(run.Start(command));
    ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
    EXPECT_EQ(Text(ReadFile(logs.Sub("log"))), "") << "no line while the window is up";
    run.Session().Send(key);
    const ExitStatus end = run.WaitEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(Text(ReadFile(logs.Sub("log"))),
              accepts ? "PROG.EXE updated successfully\n" : "PROG.EXE not updated\n");
    EXPECT_EQ(Text(ReadFile(logs.Sub("out"))), "");
    EXPECT_FALSE(run.Shows("PROG.EXE")) << "no line on the terminal";
    EXPECT_FALSE(run.Session().AltScreen());
    EXPECT_EQ(ReadFile(target.Path())[target.BlockOffset()], accepts ? 0x78 : 0x80);
  }
}

}  // namespace
}  // namespace e2e
