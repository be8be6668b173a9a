// The shell completions as a user meets them: an interactive bash (with bash-completion) and
// zsh (with compinit) on a terminal, a line typed up to a Tab, and the line the shell then
// shows, quotes and backslashes included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

struct CompletionCase {
  const char* typed;  // up to the Tab
  const char* shown;  // the line after it
};

const std::string kCompletions = HUEPATCH_COMPLETIONS;  // as the build fills them in

// A shell on a terminal in dir, its prompt "$ ", the completion read as a user's setup reads
// it; false when the shell or its completion system is not on the machine.
bool StartShell(ProgramRun& run, const std::string& shell, const std::string& dir) {
  std::vector<std::string> argv;
  std::string setup;
  if (shell == "bash") {
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion")) return false;
    argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
    setup += "source /usr/share/bash-completion/bash_completion; source " +
             ShellQuoted(kCompletions + "/huepatch.bash") + "; PS1='$ '\n";
  } else {
    if (!std::filesystem::exists("/usr/bin/zsh")) return false;
    argv = {"/usr/bin/zsh", "-f"};
    setup += "fpath=(" + ShellQuoted(kCompletions) +
             " $fpath); autoload -Uz compinit; compinit -u -D; PS1='$ '\n";
  }
  Command command;
  command.binary = argv.front();
  command.arguments.assign(argv.begin() + 1, argv.end());
  command.dir = dir;
  command.terminal.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                          "HOME=" + dir};
  if (!run.Start(command)) return false;
  PtySession& session = run.Session();
  session.Send(setup);
  return session.WaitFor([&] { return session.RowText(session.CursorY()) == "$"; }, 10s);
}

void ExpectCompletions(const std::string& shell, const std::vector<CompletionCase>& cases) {
  testsupport::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  for (const char* file : {"prog", "program", "look"})
    testsupport::WriteFile(dir.Sub(file), testsupport::Bytes{});
  ProgramRun run;
  PtySession& session = run.Session();
  if (!StartShell(run, shell, dir.Path())) {
    GTEST_SKIP() << shell << " or its completion system is not installed";
  }
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(std::string(shell) + ": " + c.typed);
    session.Send(std::string(c.typed) + "\t");
    // The text and, for a blank after it, the cursor's place (ASCII: a column a byte).
    const std::string want = std::string("$ ") + c.shown;
    const std::string text = want.substr(0, want.find_last_not_of(' ') + 1);
    const auto shown = [&] {
      return session.RowText(session.CursorY()) == text &&
             session.CursorX() == static_cast<int>(want.size()) + 1;
    };
    EXPECT_TRUE(session.WaitFor(shown)) << "the line shows: " << session.RowText(session.CursorY())
                                        << ", the cursor in column " << session.CursorX();
    session.Send("\x15");  // Ctrl+U: the line is killed, the prompt stands alone
    ASSERT_TRUE(session.WaitFor([&] { return session.RowText(session.CursorY()) == "$"; }));
  }
}

// What both shells give alike.
const std::vector<CompletionCase> kCommon = {
    {"huepatch --li", "huepatch --list "},
    {"huepatch --fi", "huepatch --fix "},
    {"huepatch --set Ma", "huepatch --set Main\\ Screen\\ Text="},
    {"huepatch --set window\\ b", "huepatch --set Window\\ Border="},
    {"huepatch --set st", "huepatch --set Status\\ Line="},
    {"huepatch --from progr", "huepatch --from program "},
    {"huepatch --load lo", "huepatch --load look "},
    {"huepatch --list progr", "huepatch --list program "},
    {"huepatch --un", "huepatch --undo "},
    {"huepatch --hi", "huepatch --history "},
};

TEST(Completion, Bash) {
  std::vector<CompletionCase> cases = kCommon;
  // readline closes the quote of a single match; the value typed after it joins the word.
  cases.push_back({"huepatch --set 'Window H", "huepatch --set 'Window Highlight='"});
  cases.push_back({"huepatch --set=st", "huepatch --set=Status\\ Line="});
  ExpectCompletions("bash", cases);
}

TEST(Completion, Zsh) {
  std::vector<CompletionCase> cases = kCommon;
  cases.push_back({"huepatch --set 'Window H", "huepatch --set 'Window Highlight="});
  cases.push_back({"huepatch --set=st", "huepatch --set=Status\\ Line="});
  ExpectCompletions("zsh", cases);
}

}  // namespace
}  // namespace e2e
