// The options as users give them to the built tool, without a terminal: the parse as GNU
// tools make it, several names, --load, and each stream's exact bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProgramRun;

const std::string kSyntax = "Syntax: HUEPATCH [filespec{.exe}]\n";
constexpr std::size_t kBlockAt = 50 + 21;
// The block bytes of the five pairs: colour and mono of each, in the window's order.
constexpr std::size_t kEditedBytes[10] = {0, 1, 6, 7, 50, 51, 52, 53, 54, 55};

class OptionsCli : public testsupport::CliTest {
 protected:
  // A program whose block holds first, first + 1, ...: its bytes.
  std::string Program(const std::string& name, int first) {
    std::string block;
    for (int i = 0; i < 62; ++i) block += static_cast<char>(first + i);
    const std::string content = std::string(50, 'x') + Id() + block + "tail";
    WriteFile(name, content);
    return content;
  }
  // Each of these command lines is refused with line and the syntax line, nothing opened.
  void ExpectRefused(const std::vector<std::vector<std::string>>& command_lines,
                     const std::string& line) {
    for (const std::vector<std::string>& args : command_lines) {
      std::string shown;
      for (const std::string& arg : args) shown += arg + " ";
      SCOPED_TRACE(shown);
      const e2e::ProgramRun r = Run(args);
      EXPECT_EQ(r.status.code, 1);
      EXPECT_EQ(r.Stdout(), "");
      EXPECT_EQ(r.Stderr(), line + "\n" + kSyntax);
    }
  }
  // The lines as several names show them: each led by the name and a colon.
  static std::string Prefixed(const std::string& name, const std::string& lines) {
    std::string prefixed;
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      prefixed += name + ": " + lines.substr(at, end + 1 - at);
    return prefixed;
  }
  // content with its ten edited bytes set to these.
  static std::string WithPairs(std::string content, const std::vector<int>& bytes) {
    for (std::size_t i = 0; i < 10; ++i) {
      content[kBlockAt + kEditedBytes[i]] = static_cast<char>(bytes[i]);
    }
    return content;
  }
};

TEST_F(OptionsCli, VersionAndHelpAsGnuToolsGiveThem) {
  const std::string version = "huepatch " HUEPATCH_VERSION
                              "\nCopyright (C) 2026 the HUEPATCH authors\n"
                              "License MIT: <https://opensource.org/licenses/MIT>\n"
                              "This is free software: you are free to change and redistribute it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n";
  const e2e::ProgramRun help = Run({"--help"});
  ASSERT_EQ(help.status.code, 0);
  EXPECT_TRUE(help.Stdout().starts_with("Usage: huepatch [OPTION]... [filespec{.exe}]...\n"))
      << help.Stdout();
  EXPECT_EQ(help.Stderr(), "");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--version"}, version}, {{"-V"}, version},
      {{"--vers"}, version},    {{"prog", "-V"}, version},
      {{"-h"}, help.Stdout()},  {{"--he"}, help.Stdout()},
      {{"-hV"}, help.Stdout()}, {{"missing", "--help"}, help.Stdout()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const e2e::ProgramRun r = Run(c.args);
    EXPECT_EQ(r.status.code, 0);
    EXPECT_EQ(r.Stdout(), c.out);
    EXPECT_EQ(r.Stderr(), "") << "nothing opened, no line";
  }
}

// The usage line is one: --help's, the manual page's synopsis and the README's.
TEST_F(OptionsCli, OneUsageLineInHelpManualAndReadme) {
  const std::string usage = "huepatch [OPTION]... [filespec{.exe}]...";
  const e2e::ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.Stdout().substr(0, help.Stdout().find('\n')), "Usage: " + usage);
  const auto source = [](const char* name) {
    std::ifstream in(fs::path(HUEPATCH_SOURCE_DIR) / name);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  // The manual's synopsis in roff: the same words, bold and italic apart.
  EXPECT_NE(source("huepatch.1")
                .find(".SH SYNOPSIS\n.B huepatch\n.RI [ OPTION ]...\n"
                      ".RI [ filespec{.exe} ]...\n"),
            std::string::npos);
  EXPECT_NE(source("README.md").find("\nUsage: " + usage + "\n"), std::string::npos);
}

// The options go anywhere before "--", as with GNU tools; the design's runs stay.
TEST_F(OptionsCli, OptionsAnywhereBeforeTheDoubleDash) {
  const std::string content = Program("prog", 0x40);
  const std::string listing =
      "40 41 Main Screen Text\n46 47 Status Line\n72 73 Window Text\n"
      "74 75 Window Highlight\n76 77 Window Border\n";
  e2e::ProgramRun r = Run({"prog", "--list"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stdout(), listing);
  EXPECT_EQ(r.Stderr(), "");
  r = Run({"--li", "prog"});
  EXPECT_EQ(r.Stdout(), listing);
  // After "--" an option is a name: here the window's, which needs a terminal.
  r = Run({"prog", "--", "--list"});
  EXPECT_EQ(r.Stdout(), "");
  EXPECT_NE(r.Stderr().find("terminal"), std::string::npos) << r.Stderr();
  r = Run({});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stderr(), kSyntax);
  EXPECT_EQ(r.Stdout(), "");
  r = Run({"--l", "prog"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stderr(), "Ambiguous option --l: it fits --list and --load\n" + kSyntax);
  EXPECT_EQ(ReadFile("prog"), content);
}

// A pair set twice is refused before any file is opened, as --from twice is: "missing" would
// give "Error initializing system", and prog keeps its bytes and its time.
TEST_F(OptionsCli, OnePairSetTwiceIsRefusedBeforeAnythingIsOpened) {
  const std::string content = Program("prog", 0x40);
  const auto stamp = fs::last_write_time(dir_ / "prog");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--set", "main=11/01", "--set", "main=22", "prog"},
       "Two settings for Main Screen Text: --set main=11/01 and --set main=22"},
      {{"--set", "main=11/01", "--set", "main=22", "missing"},
       "Two settings for Main Screen Text: --set main=11/01 and --set main=22"},
      {{"--set=m=11", "prog", "--set", "Main Screen Text=11", "missing"},
       "Two settings for Main Screen Text: --set m=11 and --set Main Screen Text=11"},
      {{"--from", "prog", "--from", "prog", "missing"}, "--from may be given only once"},
      {{"--load", "look", "--load", "look", "prog"}, "--load may be given only once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const e2e::ProgramRun r = Run(c.args);
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(r.Stderr(), c.line + "\n" + kSyntax);
    EXPECT_EQ(r.Stdout(), "");
    EXPECT_EQ(ReadFile("prog"), content);
    EXPECT_EQ(fs::last_write_time(dir_ / "prog"), stamp);
  }
}

// Each name its own lines; a failing one stops none of the others; exit 1 when any failed.
TEST_F(OptionsCli, SeveralNamesEachGetTheirOwnLines) {
  const std::string a = Program("a", 0x40), c = Program("c", 0x80);
  WriteFile("noarea", "nothing here");
  e2e::ProgramRun r = Run({"--list", "a", "missing", "c", "noarea"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(),
            "a: 40 41 Main Screen Text\na: 46 47 Status Line\na: 72 73 Window Text\n"
            "a: 74 75 Window Highlight\na: 76 77 Window Border\n"
            "c: 80 81 Main Screen Text\nc: 86 87 Status Line\nc: B2 B3 Window Text\n"
            "c: B4 B5 Window Highlight\nc: B6 B7 Window Border\n");
  EXPECT_EQ(r.Stderr(),
            "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n"
            "Unable to open NOAREA.EXE for configuration\nNo configuration area in 12 bytes\n");
  r = Run({"--list", "c", "a"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_TRUE(r.Stdout().starts_with("c: 80 81 Main Screen Text\n")) << r.Stdout();
  EXPECT_EQ(r.Stderr(), "");

  r = Run({"--set", "status=5E/70", "a", "missing", "c"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(), "");
  EXPECT_EQ(r.Stderr(),
            "A.EXE updated successfully\n"
            "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n"
            "C.EXE updated successfully\n");
  EXPECT_EQ(ReadFile("a"),
            WithPairs(a, {0x40, 0x41, 0x5E, 0x70, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77}));
  EXPECT_EQ(ReadFile("c"),
            WithPairs(c, {0x80, 0x81, 0x5E, 0x70, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}));

  // --from is read once, before any target, and given to each.
  r = Run({"--from", "c", "a", "noarea"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stderr(),
            "A.EXE updated successfully\n"
            "Unable to open NOAREA.EXE for configuration\nNo configuration area in 12 bytes\n");
  EXPECT_EQ(ReadFile("a"),
            WithPairs(a, {0x80, 0x81, 0x5E, 0x70, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}));
  r = Run({"--from", "missing", "--set", "m=00", "a", "c"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stderr(),
            "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n");
  EXPECT_EQ(ReadFile("c")[kBlockAt], '\x80') << "no target written";
}

TEST_F(OptionsCli, LoadTakesBackWhatListWrote) {
  const std::string prog = Program("prog", 0x40), other = Program("other", 0x90);
  // The round trip: what --list wrote, loaded back, gives the same bytes.
  const e2e::ProgramRun listed = Run({"--list", "prog"});
  ASSERT_EQ(listed.status.code, 0);
  WriteFile("look", listed.Stdout());
  e2e::ProgramRun r = Run({"--load", "look", "prog"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stderr(), "PROG.EXE updated successfully\n");
  EXPECT_EQ(r.Stdout(), "");
  EXPECT_EQ(ReadFile("prog"), prog);
  // Onto another program, by standard input: its five pairs, nothing else of it.
  r = Run({"--load", "-", "other"}, false, listed.Stdout());
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stderr(), "OTHER.EXE updated successfully\n");
  EXPECT_EQ(ReadFile("other"),
            WithPairs(other, {0x40, 0x41, 0x46, 0x47, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77}));
}

// First --from, then --load, then --set; a pair the look does not name stays as it was.
TEST_F(OptionsCli, LoadComesAfterFromAndBeforeSet) {
  const std::string prog = Program("prog", 0x40);
  Program("other", 0x90);  // pairs 90 91, 96 97, C2 C3, C4 C5, C6 C7
  WriteFile("look", "01 02 status\n03 04 Window Border\n");
  e2e::ProgramRun r = Run({"--set", "w b=7F", "--load", "look", "prog"});
  EXPECT_EQ(r.Stderr(),
            "Unknown label in --set w b=7F: the labels are Main Screen Text, Status Line, Window "
            "Text, Window Highlight, Window Border\n");
  r = Run({"--set", "window b=7F", "--load", "look", "--from", "other", "prog"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stderr(), "PROG.EXE updated successfully\n");
  EXPECT_EQ(ReadFile("prog"),
            WithPairs(prog, {0x90, 0x91, 0x01, 0x02, 0xC2, 0xC3, 0xC4, 0xC5, 0x7F, 0x04}));
  WriteFile("look", "05 06 main\n");
  r = Run({"--load", "look", "prog"});
  EXPECT_EQ(ReadFile("prog"),
            WithPairs(prog, {0x05, 0x06, 0x01, 0x02, 0xC2, 0xC3, 0xC4, 0xC5, 0x7F, 0x04}));
}

// A look that cannot be taken is told before any target is opened ("missing" would give its
// own line), and no target is written.
TEST_F(OptionsCli, ABadLookIsToldBeforeAnyTargetIsOpened) {
  const std::string prog = Program("prog", 0x40);
  const auto stamp = fs::last_write_time(dir_ / "prog");
  fs::create_directory(dir_ / "adir");
  WriteFile("bad", "40 41 Main Screen Text\n\n46 Status Line\n");
  WriteFile("twice", "40 41 Main Screen Text\n41 40 main\n");
  WriteFile("empty", "");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"--load", "bad", "prog", "missing"},
       {},
       "Line 3 of the look bad: not CC MM Label, as --list writes: 46 Status Line\n"},
      {{"--load", "-", "missing", "prog"},
       "40 41 Main\n07 70 Menu\n",
       "Line 2 of the look standard input: unknown label Menu: the labels are Main Screen Text, "
       "Status Line, Window Text, Window Highlight, Window Border\n"},
      {{"--load", "twice", "prog"},
       {},
       "Line 2 of the look twice: Main Screen Text again, after line 1\n"},
      {{"--load", "empty", "prog"},
       {},
       "The look empty names no pair: --list writes one CC MM Label line for each\n"},
      {{"--load", "-", "prog"},
       {},
       "The look standard input names no pair: --list writes one CC MM Label line for each\n"},
      {{"--load", "nosuch", "prog"},
       {},
       "Cannot read the look nosuch: No such file or directory\n"},
      {{"--load", "adir", "prog"}, {}, "Cannot read the look adir: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const e2e::ProgramRun r = Run(c.args, false, c.input);
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(r.Stderr(), c.err);
    EXPECT_EQ(r.Stdout(), "");
    EXPECT_EQ(ReadFile("prog"), prog);
    EXPECT_EQ(fs::last_write_time(dir_ / "prog"), stamp);
  }
}

// --check: for each pair that cannot be read, one line in --list's order (contrast under
// 4.5:1, a mono byte that shows no text, or both) and exit status 1; none and 0 when all
// five can be read. The file is only read. With several names each line starts with its
// name, one failing name does not stop the others, and the exit status is 1 when any failed.
TEST_F(OptionsCli, CheckNamesEachPairThatCannotBeRead) {
  const std::string good = WithPairs(Program("good", 0x40),
                                     {0x1E, 0x0F, 0x70, 0x70, 0x1F, 0x0F, 0x4E, 0x01, 0x0F, 0x07});
  WriteFile("good", good);
  const std::string bad =
      WithPairs(Program("bad", 0x40), {0x1E, 0x0F, 0x3F, 0x70, 0x1F, 0x0F, 0x2F, 0x70, 0x78, 0x00});
  WriteFile("bad", bad, 0444);
  const std::string bad_lines =
      "3F 70 Status Line: 2.7:1, under 4.5:1\n"
      "2F 70 Window Highlight: 2.9:1, under 4.5:1\n"
      "78 00 Window Border: 2.9:1, under 4.5:1; mono 00 shows no text\n";

  e2e::ProgramRun r = Run({"--check", "good"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stdout(), "");
  EXPECT_EQ(r.Stderr(), "");
  r = Run({"--che", "bad"});  // a prefix, as for every long option
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(), bad_lines);
  EXPECT_EQ(r.Stderr(), "");
  EXPECT_EQ(ReadFile("bad"), bad);
  EXPECT_EQ(ReadFile("good"), good);

  r = Run({"--check", "good", "bad", "missing", "good"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(), Prefixed("bad", bad_lines));
  EXPECT_EQ(r.Stderr(),
            "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n");
  r = Run({"--check", "good", "good"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stdout(), "");

  // It goes with no option that writes or lists, and needs a name.
  ExpectRefused({{"--check", "--list", "good"},
                 {"--check", "--set", "main=1E", "good"},
                 {"--from", "good", "--check", "bad"},
                 {"--check", "--load", "-", "good"}},
                "--check writes nothing, so it goes with none of --list, --set, --from and "
                "--load");
  ExpectRefused({{"--check"}}, "The options need the target's name after them");
  EXPECT_EQ(ReadFile("good"), good);
}

// --fix: each pair that cannot be read gets the nearest readable bytes, each change a line on
// standard output, and the block is written as --set writes it; a file with nothing to fix
// is not written. Each name in turn, with its name before its lines where there are
// several; exit status 1 when any failed.
TEST_F(OptionsCli, FixWritesTheNearestReadableBytes) {
  const std::string good = WithPairs(Program("good", 0x40),
                                     {0x1E, 0x0F, 0x70, 0x70, 0x1F, 0x0F, 0x4E, 0x01, 0x0F, 0x07});
  WriteFile("good", good);
  const std::string bad =
      WithPairs(Program("bad", 0x40), {0x1E, 0x0F, 0x3F, 0x70, 0x1F, 0x0F, 0x2F, 0x70, 0x78, 0x00});
  WriteFile("bad", bad);
  const std::string fixed =
      WithPairs(bad, {0x1E, 0x0F, 0x31, 0x70, 0x1F, 0x0F, 0x20, 0x70, 0x71, 0x07});
  const std::string bad_lines =
      "Status Line: 3F -> 31 (4.7:1)\n"
      "Window Highlight: 2F -> 20 (7.1:1)\n"
      "Window Border: 78 -> 71 (5.4:1)\n"
      "Window Border: mono 00 -> 07 (normal)\n";

  e2e::ProgramRun r = Run({"--fi", "good", "bad", "missing"});  // a prefix, as for every option
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Stdout(), Prefixed("bad", bad_lines));
  EXPECT_EQ(r.Stderr(),
            "GOOD.EXE not updated\nEvery pair can be read already\n"
            "BAD.EXE updated successfully\n"
            "Error initializing system\nMISSING.EXE, then MISSING: No such file or directory\n");
  EXPECT_EQ(ReadFile("good"), good);
  EXPECT_EQ(ReadFile("bad"), fixed);
  r = Run({"--check", "bad"});
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.Stdout(), "");

  // A file that may not be written keeps its bytes; the changes were told, the line says why
  // they are not in it.
  WriteFile("bad", bad, 0444);
  r = Run({"--fix", "bad"}, /*as_nobody=*/true);
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(ReadFile("bad"), bad);
  EXPECT_TRUE(r.Stderr().starts_with("Error initializing system\n")) << r.Stderr();

  // It chooses the bytes itself: it goes with no other option that sets, lists or checks.
  ExpectRefused({{"--fix", "--list", "good"},
                 {"--fix", "--check", "good"},
                 {"--check", "--fix", "good"},
                 {"--fix", "--set", "main=1E", "good"},
                 {"--from", "good", "--fix", "bad"},
                 {"--fix", "--load", "-", "good"}},
                "--fix chooses the bytes itself, so it goes with none of --list, --check, --set, "
                "--from and --load");
  ExpectRefused({{"--fix"}}, "The options need the target's name after them");
  EXPECT_EQ(ReadFile("good"), good);
}

}  // namespace
