// The binary as a user runs it, without a controlling terminal: the lines arrive on standard
// error, standard output stays empty in every case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CliTest;

// The text is compared whole, so a case fails on any additional line as well as on a wrong one.
struct LineCase {
  const char* what;
  std::vector<std::string> args;
  std::string lines;  // each line and its reason, if any, with their line ends
  int exit_code;
};

// Messages give the DOS form of the name even when the file on disk is spelled otherwise: "plain"
// is reported as PLAIN.EXE. When nothing could be opened, both names tried are listed, with and
// without the extension.
TEST_F(CliTest, EachFailureBeforeTheEditHasItsLineItsReasonAndExitCode) {
  WriteFile("plain", std::string(10000, 'x'));
  WriteFile("m\xC3\xBCller", "no area");
  // The ID is present here but 61 bytes follow where the block takes 62, so the search succeeds
  // and the failure must come from the block's length, with its own message.
  WriteFile("short", std::string(100, 'x') + Id() + std::string(61, 'y'));
  fs::create_directory(dir_ / "adir");
  // Opening a FIFO for reading can wait for a writer, and none exists here, so the program has to
  // refuse it instead of hanging.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);

  const LineCase cases[] = {
      {"no argument", {}, "Syntax: HUEPATCH [filespec{.exe}]\n", 0},
      {"empty argument", {""}, "Syntax: HUEPATCH [filespec{.exe}]\n", 0},
      {"missing file",
       {"missing"},
       "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n",
       1},
      {"directory",
       {"adir"},
       "Error initializing system\nADIR.EXE, then ADIR: Is a directory\n",
       1},
      {"fifo",
       {"fifo"},
       "Error initializing system\nFIFO.EXE, then FIFO: It is a FIFO, not a regular file\n",
       1},
      {"no ID",
       {"plain"},
       "Unable to open PLAIN.EXE for configuration\nNo configuration area in 10000 bytes\n",
       1},
      {"non-ASCII name",
       {"m\xC3\xBCller"},
       "Unable to open M\xC3\x9CLLER.EXE for configuration\nNo configuration area in 7 bytes\n",
       1},
      {"ID too close to the end",
       {"short"},
       "Error locating colors block in SHORT.EXE\nOnly 61 bytes follow the ID; the block needs "
       "62\n",
       1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::ProgramRun r = Run(c.args);
    EXPECT_EQ(r.Stderr(), c.lines);
    EXPECT_EQ(r.status.code, c.exit_code);
    EXPECT_EQ(r.Stdout(), "");
  }
}

// No file "b" is created, yet nothing is said about it; the 12 bytes in the reason are the length
// of a's content.
TEST_F(CliTest, OnlyTheFirstArgumentCounts) {
  WriteFile("a", "no area here");
  const e2e::ProgramRun r = Run({"a", "b"});
  EXPECT_EQ(r.Stderr(),
            "Unable to open A.EXE for configuration\nNo configuration area in 12 bytes\n");
}

// The area is complete and mode 0644 lets others read the file, so the only obstacle is the
// missing write permission: the refusal shows that write access is already required at the open.
// Root bypasses permission bits, which is why the run has to drop to another user.
TEST_F(CliTest, AFileTheUserMayNotWriteIsNotOpened) {
  const std::string content = std::string(50, 'x') + Id() + std::string(62, 'z');
  WriteFile("locked", content, 0644);  // owned by the test's user, not by nobody
  if (getuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
  const e2e::ProgramRun r = Run({"locked"}, /*as_nobody=*/true);
  EXPECT_EQ(r.Stderr(), "Error initializing system\nLOCKED.EXE, then LOCKED: Permission denied\n");
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(), "");
}

TEST_F(CliTest, ABlockWithoutATerminalIsNeitherEditedNorWritten) {
  const std::string content = std::string(50, 'x') + Id() + std::string(62, 'z') + "tail";
  WriteFile("target", content);
  const auto before = fs::last_write_time(dir_ / "target");
  const e2e::ProgramRun r = Run({"target"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_NE(r.Stderr().find("terminal"), std::string::npos) << r.Stderr();
  EXPECT_EQ(r.Stderr().find('\x1b'), std::string::npos) << "nothing drawn";
  EXPECT_EQ(r.Stdout(), "");
  std::ifstream in(dir_ / "target", std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(after, content);
  // Writing the same bytes back would pass the content check, so the time stamp is compared as
  // well.
  EXPECT_EQ(fs::last_write_time(dir_ / "target"), before);
}

// The runs that options ask for need no terminal: the data on standard output, the lines on
// standard error, and the file written as on a terminal.
TEST_F(CliTest, OptionsNeedNoTerminal) {
  std::string block;
  // Byte i holds 0x40 + i, so a printed value tells its offset in the block: 46 47 for the status
  // line are bytes 6 and 7, and 76 77 for the window border are bytes 54 and 55.
  for (int i = 0; i < 62; ++i) block += static_cast<char>(0x40 + i);
  const std::string content = std::string(50, 'x') + Id() + block + "tail";
  WriteFile("target", content);

  e2e::ProgramRun r = Run({"--list", "target"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stdout(),
            "40 41 Main Screen Text\n46 47 Status Line\n72 73 Window Text\n"
            "74 75 Window Highlight\n76 77 Window Border\n");
  EXPECT_EQ(r.Stderr(), "");

  r = Run({"--set", "window border=1b/70", "target"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stderr(), "TARGET.EXE updated successfully\n");
  EXPECT_EQ(r.Stdout(), "");
  std::string expected = content;
  // The offset is 50 filler bytes, 21 for the ID, then 54 into the block, which is 125; the mono
  // byte follows it. Comparing the whole file proves that no other byte moved.
  expected[50 + 21 + 54] = 0x1B;
  expected[50 + 21 + 55] = 0x70;
  std::ifstream in(dir_ / "target", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), expected);

  r = Run({"--version"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_TRUE(r.Stdout().starts_with("huepatch ")) << r.Stdout();
  EXPECT_EQ(r.Stderr(), "");

  r = Run({"--bogus"});
  // The syntax line alone goes with exit code 0, as in the run without arguments; after an option
  // error the same line follows the reason and the code is 1.
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stderr(),
            "Unknown option --bogus: huepatch --help lists the options, and a name that starts "
            "with - goes after --\nSyntax: HUEPATCH [filespec{.exe}]\n");
  EXPECT_EQ(r.Stdout(), "");
}

}  // namespace
