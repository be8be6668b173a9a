// The runs that options ask for, started from a shell as a user starts them: no window, the
// lines on the terminal, the data on standard output (a file here), and the bytes on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/huepatch_session.h"
#include "e2e/launch.h"
#include "e2e/target.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What a run left on the terminal and on standard output.
struct OptionRun {
  ProgramRun run;
  std::string out;
};

// The tool with these arguments in dir, its standard output kept in a file of its own.
OptionRun RunWith(const std::string& dir, std::vector<std::string> arguments,
                  Command command = {}) {
  testsupport::TempDir out_dir;
  command.arguments = std::move(arguments);
  command.dir = dir;
  command.stdout_path = out_dir.Sub("stdout");
  OptionRun result{ProgramRun::ToEnd(command), {}};
  const Bytes out = ReadFile(command.stdout_path);
  result.out.assign(out.begin(), out.end());
  return result;
}

// The terminal's bytes for these message lines (the terminal adds a CR to each LF).
std::string TerminalLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The fixture's five pairs, as --list shows them.
const std::string kFixtureListing =
    "80 81 Main Screen Text\n"
    "86 87 Status Line\n"
    "B2 B3 Window Text\n"
    "B4 B5 Window Highlight\n"
    "B6 B7 Window Border\n";

// The block bytes of the five pairs: colour and mono of each, in the entry window's order.
constexpr std::size_t kEditedBytes[10] = {0, 1, 6, 7, 50, 51, 52, 53, 54, 55};

TEST(Options, ListPrintsTheFivePairsAndWritesNothing) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running program" : "plain file");
    Target target(PlainOrRunning(running));
    ASSERT_TRUE(target.Ok());
    const auto stamp = fs::last_write_time(target.Path());
    const OptionRun r = RunWith(target.Dir(), {"--list", "prog"});
    ASSERT_TRUE(r.run.status.ended);
    EXPECT_EQ(r.run.status.code, 0);
    EXPECT_EQ(r.out, kFixtureListing);
    EXPECT_EQ(r.run.Output(), "") << "no line and nothing drawn";
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
    EXPECT_EQ(fs::last_write_time(target.Path()), stamp);
    EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  }
}

// The tool's own file carries the delivered colours.
TEST(Options, ListShowsTheToolsOwnColors) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  fs::copy_file(HUEPATCH_BINARY, dir.Sub("huepatch"));
  const OptionRun r = RunWith(dir.Path(), {"--list", "huepatch"});
  EXPECT_EQ(r.run.status.code, 0);
  EXPECT_EQ(r.out,
            "1E 0F Main Screen Text\n"
            "3F 70 Status Line\n"
            "1F 0F Window Text\n"
            "1F 0F Window Highlight\n"
            "1B 70 Window Border\n");
}

// Listing only reads: a file the user may not write is listed, where the window's run and
// --set refuse it at the open.
TEST(Options, ListNeedsNoWriteAccess) {
  testsupport::TempDir bin, out_dir;
  ASSERT_TRUE(bin.Ok());
  Target target;
  ASSERT_TRUE(target.Ok());
  OpenToOthers(target.Dir());
  fs::permissions(target.Path(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Command command = Unprivileged(Huepatch(target.Dir(), "--list"), bin.Path());
  command.arguments.push_back("prog");
  fs::permissions(out_dir.Path(), fs::perms::all);  // the user's to write the output in
  command.stdout_path = out_dir.Sub("stdout");
  const ProgramRun listed = ProgramRun::ToEnd(command);
  EXPECT_EQ(listed.status.code, 0) << listed.Output();
  const Bytes out = ReadFile(command.stdout_path);
  EXPECT_EQ(std::string(out.begin(), out.end()), kFixtureListing);

  command.arguments = {"--set", "status=5E", "prog"};
  const ProgramRun set = ProgramRun::ToEnd(command);
  EXPECT_EQ(set.status.code, 1);
  EXPECT_EQ(set.Output(),
            TerminalLines({"Error initializing system", "PROG.EXE, then PROG: Permission denied"}));
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

TEST(Options, SetWritesPairsByLabelAsTheWindowWould) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running program" : "plain file");
    Target target(PlainOrRunning(running));
    ASSERT_TRUE(target.Ok());
    const OptionRun r =
        RunWith(target.Dir(), {"--set", "Main Screen Text=4F/0F", "--set", "status=5E", "prog"});
    EXPECT_EQ(r.run.status.code, 0);
    EXPECT_EQ(r.run.Output(), TerminalLines({"PROG.EXE updated successfully"}));
    EXPECT_EQ(r.out, "");
    Bytes expected = target.Original();
    expected[target.BlockOffset() + 0] = 0x4F;
    expected[target.BlockOffset() + 1] = 0x0F;
    expected[target.BlockOffset() + 6] = 0x5E;  // its mono byte stays 87
    EXPECT_TRUE(ReadFile(target.Path()) == expected);
    EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  }
}

// The same values typed into the window and given to --set leave the very same file.
TEST(Options, SetWritesTheBytesThatTypingWrites) {
  Target typed, set;
  ASSERT_TRUE(typed.Ok());
  ASSERT_TRUE(set.Ok());
  ASSERT_TRUE(typed.Original() == set.Original());

  const OptionRun r =
      RunWith(set.Dir(), {"--set", "main=4F/0F", "--set", "STATUS=5e", "--set", "window t=12/34",
                          "--set", "Window H=56", "--set", "window border=9A/bc", "prog"});
  ASSERT_EQ(r.run.status.code, 0) << r.run.Output();

  ProgramRun run;
  ASSERT_TRUE(run.Start(Huepatch(typed.Dir(), "prog")));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  // Two digits in each field, which then moves on; the mono bytes --set kept are typed as
  // they stand (87, B5). Then Ctrl+J accepts.
  run.Session().Send("4F0F5E87123456B59ABC\n");
  const ExitStatus end = run.WaitEnd();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(run.Shows("PROG.EXE updated successfully"));

  const Bytes by_set = ReadFile(set.Path()), by_typing = ReadFile(typed.Path());
  EXPECT_TRUE(by_set == by_typing) << "byte for byte";
  // And both are what was asked for, so that the two cannot agree on a wrong result.
  Bytes expected = set.Original();
  const std::uint8_t values[10] = {0x4F, 0x0F, 0x5E, 0x87, 0x12, 0x34, 0x56, 0xB5, 0x9A, 0xBC};
  for (std::size_t i = 0; i < 10; ++i) expected[set.BlockOffset() + kEditedBytes[i]] = values[i];
  EXPECT_TRUE(by_set == expected);
}

// --from takes the ten bytes of another target's five pairs, --set goes on top, and the other
// 52 bytes of the block stay the target's own; the other file is only read.
TEST(Options, FromTakesTheFivePairsOfAnotherTarget) {
  Target target;
  ASSERT_TRUE(target.Ok());
  colors::ColorsBlock other_block{};
  for (std::size_t i = 0; i < other_block.size(); ++i) {
    other_block[i] = static_cast<std::uint8_t>(0x10 + i);
  }
  const Bytes other = TargetBytes(Layout(1000, 40, other_block));
  WriteFile(target.Sub("other"), other);

  const OptionRun r = RunWith(target.Dir(), {"--from", "other", "--set", "status=5E", "prog"});
  EXPECT_EQ(r.run.status.code, 0);
  EXPECT_EQ(r.run.Output(), TerminalLines({"PROG.EXE updated successfully"}));
  Bytes expected = target.Original();
  for (std::size_t byte : kEditedBytes) expected[target.BlockOffset() + byte] = other_block[byte];
  expected[target.BlockOffset() + 6] = 0x5E;
  EXPECT_TRUE(ReadFile(target.Path()) == expected);
  EXPECT_TRUE(ReadFile(target.Sub("other")) == other) << "the other file as it was";

  // Its listing then is the other's, but for the status line's colour.
  const OptionRun listed = RunWith(target.Dir(), {"--list", "prog"});
  EXPECT_EQ(listed.out,
            "10 11 Main Screen Text\n"
            "5E 17 Status Line\n"
            "42 43 Window Text\n"
            "44 45 Window Highlight\n"
            "46 47 Window Border\n");
}

// "--" ends the options: a name that starts with "-" is a name after it, an option before.
TEST(Options, DashDashGoesBeforeANameThatStartsWithADash) {
  Target target(TargetKind::Plain, Layout(), "-prog");
  ASSERT_TRUE(target.Ok());

  const OptionRun listed = RunWith(target.Dir(), {"--list", "--", "-prog"});
  EXPECT_EQ(listed.run.status.code, 0);
  EXPECT_EQ(listed.out, kFixtureListing);

  const OptionRun refused = RunWith(target.Dir(), {"-prog"});
  EXPECT_EQ(refused.run.status.code, 1);
  EXPECT_EQ(refused.run.Output(),
            TerminalLines({"Unknown option -p: huepatch --help lists the options, and a name "
                           "that starts with - goes after --",
                           "Syntax: HUEPATCH [filespec{.exe}]"}));
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());

  const OptionRun set = RunWith(target.Dir(), {"--set", "status=5E", "--", "-prog"});
  EXPECT_EQ(set.run.status.code, 0);
  EXPECT_EQ(set.run.Output(), TerminalLines({"-PROG.EXE updated successfully"}));
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(6, 0x5E));

  // Without other options, "--" leads to the window.
  ProgramRun run;
  Command command = Huepatch(target.Dir(), "--");
  command.arguments.push_back("-prog");
  ASSERT_TRUE(run.Start(command));
  ASSERT_TRUE(run.WaitForScreen()) << run.Screen();
  EXPECT_NE(run.Session().RowText(4).find(" Set -PROG Colors "), std::string::npos);
  run.Session().Send("\x1b");
  EXPECT_EQ(run.WaitEnd().code, 0);
  EXPECT_TRUE(run.Shows("-PROG.EXE not updated"));
}

TEST(Options, HelpAndVersionGoToStandardOutput) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const OptionRun help = RunWith(dir.Path(), {"--help"});
  EXPECT_EQ(help.run.status.code, 0);
  EXPECT_EQ(help.run.Output(), "");
  EXPECT_TRUE(help.out.starts_with("Usage: huepatch [OPTION]... [filespec{.exe}]...\n"))
      << help.out;
  for (const char* part : {"\n  --list ", "\n  --set LABEL=CC[/MM] ", "\n  --from OTHER ",
                           "\n  --load FILE ", "\n  -h, --help ", "\n  -V, --version ", "\n  --  ",
                           "Main Screen Text, Status Line, Window Text",
                           "\nKeys in the entry window:\n", "Ctrl+Enter, ^J", "Esc, Ctrl+C",
                           "\nExit status:\n", "\n  0 ", "\n  1 ", "\n  255 ", "128+N"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  for (std::size_t from = 0, eol; (eol = help.out.find('\n', from)) != std::string::npos;
       from = eol + 1) {
    EXPECT_LE(eol - from, 80u) << help.out.substr(from, eol - from);
  }

  const OptionRun version = RunWith(dir.Path(), {"--version"});
  EXPECT_EQ(version.run.status.code, 0);
  EXPECT_TRUE(version.out.starts_with(std::string("huepatch ") + HUEPATCH_VERSION + "\n"))
      << version.out;
  EXPECT_EQ(version.run.Output(), "");
}

// A mistake on the command line: its line (and for a misused option the syntax line), exit
// code 1, nothing on standard output and nothing written. A wrong --set is found before the
// target is looked for: the target here does not even exist.
TEST(Options, MistakesAreToldAndNothingIsWritten) {
  Target target;
  ASSERT_TRUE(target.Ok());
  WriteFile(target.Sub("noarea"), Bytes(300, 'x'));
  const std::string syntax = "Syntax: HUEPATCH [filespec{.exe}]";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int code;
  } cases[] = {
      {{}, {syntax}, 0},
      {{"--bogus", "prog"},
       {"Unknown option --bogus: huepatch --help lists the options, and a name that starts "
        "with - goes after --",
        syntax},
       1},
      {{"--set"}, {"--set needs a setting: LABEL=CC or LABEL=CC/MM", syntax}, 1},
      {{"--from"}, {"--from needs the name of the program to take the colours from", syntax}, 1},
      {{"--list"}, {"The options need the target's name after them", syntax}, 1},
      {{"--set", "window=1F", "missing"},
       {"Ambiguous label in --set window=1F: it fits Window Text, Window Highlight and Window "
        "Border"},
       1},
      {{"--set", "status=5", "missing"},
       {"Not two hex digits in --set status=5: a value is CC or CC/MM, as in 1E/0F"},
       1},
      {{"--set", "foo=1E", "missing"},
       {"Unknown label in --set foo=1E: the labels are Main Screen Text, Status Line, Window "
        "Text, Window Highlight, Window Border"},
       1},
      {{"--set", "status=5E", "missing"},
       {"Error initializing system", "MISSING.EXE, then MISSING: No such file or directory"},
       1},
      {{"--from", "missing", "prog"},
       {"Error initializing system", "MISSING.EXE, then MISSING: No such file or directory"},
       1},
      {{"--from", "noarea", "prog"},
       {"Unable to open NOAREA.EXE for configuration", "No configuration area in 300 bytes"},
       1},
      {{"--list", "noarea"},
       {"Unable to open NOAREA.EXE for configuration", "No configuration area in 300 bytes"},
       1},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += "[" + a + "] ";
    SCOPED_TRACE(trace);
    const OptionRun r = RunWith(target.Dir(), c.args);
    EXPECT_EQ(r.run.Output(), TerminalLines(c.lines));
    EXPECT_EQ(r.run.status.code, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
  }
}

// Data that cannot be written is an error of the run, not a silent loss.
TEST(Options, AFullStandardOutputIsAnError) {
  Target target;
  ASSERT_TRUE(target.Ok());
  Command command = Huepatch(target.Dir(), "--list");
  command.arguments.push_back("prog");
  command.stdout_path = "/dev/full";
  const ProgramRun r = ProgramRun::ToEnd(command);
  EXPECT_EQ(r.status.code, 1);
  EXPECT_EQ(r.Output(),
            TerminalLines({"Cannot write to standard output: No space left on device"}));
}

// Ctrl+C during the search of a --set run (strace stops it at its first read of the target)
// cancels the write, as it cancels the window: the line, then "^C", exit code 255.
TEST(Options, CtrlCBeforeTheWriteCancelsIt) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target;
  ASSERT_TRUE(target.Ok());
  testsupport::TempDir logs;
  const std::string log = logs.Sub("strace");
  Command command = Huepatch(target.Dir(), "--set");
  command.arguments.insert(command.arguments.end(), {"status=5E", "prog"});
  command.prefix = Strace(log, {"-P", "prog"});
  for (const std::string& option : StopAt("pread64", "1")) command.prefix.push_back(option);
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  const pid_t pid = WaitStoppedByStrace(run.Session(), log);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ::kill(pid, SIGCONT);
  const ExitStatus end = run.WaitEnd();
  EXPECT_EQ(end.code, 255);
  EXPECT_EQ(run.Output(), TerminalLines({"PROG.EXE not updated", "^C"}));
  EXPECT_TRUE(ReadFile(target.Path()) == target.Original());
}

// The processor time a process has used so far, in clock ticks; -1 when it cannot be read.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(after_name + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);  // utime and stime, of every thread
  }
  return ticks;
}

// `truncate -s 20G f; huepatch --list f & kill -INT $!`: a Break once the search of a long
// sparse file is under way ends the search within a window or two, and the run as a Break
// before the screen does. The file is so long (256 GiB) that its whole search takes far
// longer than any Break may: the signal once the run has spent 50 ms of processor time
// (searching: its start costs a millisecond), the run over within 3 s of it. Both hold on a
// loaded machine, where a ratio of two runs' times does not.
TEST(Options, ABreakEndsALongSearch) {
  using Clock = std::chrono::steady_clock;
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  {
    // A search that runs to its end says so.
    constexpr std::uintmax_t kShort = std::uintmax_t{1} << 30;
    std::ofstream(dir.Sub("short")).close();
    fs::resize_file(dir.Sub("short"), kShort);  // a hole: no disk used
    const OptionRun whole = RunWith(dir.Path(), {"--list", "short"});
    ASSERT_EQ(whole.run.status.code, 1);
    ASSERT_TRUE(whole.run.Shows("No configuration area in " + std::to_string(kShort) + " bytes"));
  }
  constexpr std::uintmax_t kSize = std::uintmax_t{256} << 30;
  std::ofstream(dir.Sub("f")).close();
  std::error_code error;
  fs::resize_file(dir.Sub("f"), kSize, error);
  if (error) GTEST_SKIP() << "no sparse file of 256 GiB here: " << error.message();

  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"--list", "f"}, {"^C"}},
      {{"f"}, {"F.EXE not updated", "^C"}},
      {{"--set", "main=11", "f"}, {"F.EXE not updated", "^C"}},
      {{"--set", "main=11", "--from", "f", "f"}, {"F.EXE not updated", "^C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    Command command = Huepatch(dir.Path(), c.arguments.back());
    command.arguments = c.arguments;
    ProgramRun run;
    ASSERT_TRUE(run.Start(command));
    const pid_t pid = run.Session().Pid();
    ASSERT_TRUE(run.Session().WaitFor(
        [&] { return CpuTicks(pid) * 1000 >= 50 * ::sysconf(_SC_CLK_TCK); }, kStartTimeout))
        << "the search never got under way: " << run.Output();
    const auto signalled = Clock::now();
    run.Session().Signal(SIGINT);
    const ExitStatus end = run.WaitEnd();
    const auto after = Clock::now() - signalled;
    ASSERT_TRUE(end.ended) << "the search went on after the Break";
    EXPECT_EQ(end.code, 255);
    EXPECT_EQ(run.Output(), TerminalLines(c.lines));
    EXPECT_LT(after, 3s) << "the search went on after the Break";
    EXPECT_EQ(fs::file_size(dir.Sub("f")), kSize);
  }
}

}  // namespace
}  // namespace e2e
