// The binary as a user runs it, without a controlling terminal: the lines arrive on standard
// error, standard output stays empty in every case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "colors/config_area.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/huepatch-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(dir_.c_str(), 0777);  // reachable for the unprivileged runs too
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& bytes, mode_t mode = 0666) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    chmod((dir_ / name).c_str(), mode);
  }

  // The unprivileged user runs a copy inside the test's own directory: the build tree may lie
  // in a directory that user cannot enter.
  testsupport::RunResult Run(std::vector<std::string> args, bool as_nobody = false) {
    std::string binary = HUEPATCH_BINARY;
    if (as_nobody) {
      binary = (dir_ / "huepatch-copy").string();
      fs::copy_file(HUEPATCH_BINARY, binary, fs::copy_options::overwrite_existing);
      chmod(binary.c_str(), 0755);
    }
    args.insert(args.begin(), binary);
    return testsupport::RunBinary(args, {.cwd = dir_.string(), .as_nobody = as_nobody});
  }

  static std::string Id() { return std::string(colors::OwnColorsBlockId()); }

  fs::path dir_;
};

struct LineCase {
  const char* what;
  std::vector<std::string> args;
  std::string lines;  // each line and its reason, if any, with their line ends
  int exit_code;
};

TEST_F(CliTest, EachFailureBeforeTheEditHasItsLineItsReasonAndExitCode) {
  WriteFile("plain", std::string(10000, 'x'));
  WriteFile("m\xC3\xBCller", "no area");
  WriteFile("short", std::string(100, 'x') + Id() + std::string(61, 'y'));
  fs::create_directory(dir_ / "adir");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);

  const LineCase cases[] = {
      {"no argument", {}, "Syntax: HUEPATCH [filespec{.exe}]\r\n", 0},
      {"empty argument", {""}, "Syntax: HUEPATCH [filespec{.exe}]\r\n", 0},
      {"missing file",
       {"missing"},
       "Error initializing system\r\nMISSING.EXE, then MISSING: No such file or directory\r\n",
       1},
      {"directory",
       {"adir"},
       "Error initializing system\r\nADIR.EXE, then ADIR: Is a directory\r\n",
       1},
      {"fifo",
       {"fifo"},
       "Error initializing system\r\nFIFO.EXE, then FIFO: It is a FIFO, not a regular file\r\n",
       1},
      {"no ID",
       {"plain"},
       "Unable to open PLAIN.EXE for configuration\r\nNo configuration area in 10000 bytes\r\n",
       1},
      {"non-ASCII name",
       {"m\xC3\xBCller"},
       "Unable to open M\xC3\x9CLLER.EXE for configuration\r\nNo configuration area in 7 bytes\r\n",
       1},
      {"ID too close to the end",
       {"short"},
       "Error locating colors block in SHORT.EXE\r\nOnly 61 bytes follow the ID; the block needs "
       "62\r\n",
       1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::RunResult r = Run(c.args);
    EXPECT_EQ(r.err, c.lines);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliTest, OnlyTheFirstArgumentCounts) {
  WriteFile("a", "no area here");
  const testsupport::RunResult r = Run({"a", "b"});
  EXPECT_EQ(r.err,
            "Unable to open A.EXE for configuration\r\nNo configuration area in 12 bytes\r\n");
}

TEST_F(CliTest, AFileTheUserMayNotWriteIsNotOpened) {
  const std::string content = std::string(50, 'x') + Id() + std::string(62, 'z');
  WriteFile("locked", content, 0644);  // owned by the test's user, not by nobody
  if (getuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
  const testsupport::RunResult r = Run({"locked"}, /*as_nobody=*/true);
  EXPECT_EQ(r.err, "Error initializing system\r\nLOCKED.EXE, then LOCKED: Permission denied\r\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, ABlockWithoutATerminalIsNeitherEditedNorWritten) {
  const std::string content = std::string(50, 'x') + Id() + std::string(62, 'z') + "tail";
  WriteFile("target", content);
  const auto before = fs::last_write_time(dir_ / "target");
  const testsupport::RunResult r = Run({"target"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "nothing drawn";
  EXPECT_EQ(r.out, "");
  std::ifstream in(dir_ / "target", std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(after, content);
  EXPECT_EQ(fs::last_write_time(dir_ / "target"), before);
}

// The runs that options ask for need no terminal: the data on standard output, the lines on
// standard error, and the file written as on a terminal.
TEST_F(CliTest, OptionsNeedNoTerminal) {
  std::string block;
  for (int i = 0; i < 62; ++i) block += static_cast<char>(0x40 + i);
  const std::string content = std::string(50, 'x') + Id() + block + "tail";
  WriteFile("target", content);

  testsupport::RunResult r = Run({"--list", "target"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "40 41 Main Screen Text\n46 47 Status Line\n72 73 Window Text\n"
            "74 75 Window Highlight\n76 77 Window Border\n");
  EXPECT_EQ(r.err, "");

  r = Run({"--set", "window border=1b/70", "target"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "TARGET.EXE updated successfully\r\n");
  EXPECT_EQ(r.out, "");
  std::string expected = content;
  expected[50 + 21 + 54] = 0x1B;
  expected[50 + 21 + 55] = 0x70;
  std::ifstream in(dir_ / "target", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), expected);

  r = Run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("huepatch ")) << r.out;
  EXPECT_EQ(r.err, "");

  r = Run({"--bogus"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Unknown option --bogus: huepatch --help lists the options, and a name that starts "
            "with - goes after --\r\nSyntax: HUEPATCH [filespec{.exe}]\r\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
