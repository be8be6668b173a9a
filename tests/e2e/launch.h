#pragma once
// The one way the end-to-end tests start a program: as a user starts it from a shell, in a
// pseudo-terminal of its own read through a terminal emulator. The shell line stands on the
// terminal, then the program runs in a directory of the test's choosing, perhaps under other
// commands (strace, setpriv, unshare, job control). A ProgramRun is the launcher and, once it has
// ended, the result the test examines.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/colors_screen.h"
#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace e2e {

// What a test starts, and where.
struct Command {
  std::string binary = HUEPATCH_BINARY;
  std::vector<std::string> arguments;
  // Commands the program runs under, each with its arguments: the first is started.
  std::vector<std::string> prefix;
  std::string dir = ".";    // the working directory
  PtyOptions terminal;      // its size and the program's environment; the shell line goes before
  std::string stdout_path;  // standard output to this file, else to the terminal
  std::string stderr_path;  // standard error (the tool's lines) to this file, else the terminal
  // No controlling terminal: the program runs in a session of its own (setsid) with `input`
  // on standard input, and its standard output and error are kept apart, for the run's
  // Stdout() and Stderr(). The terminal then shows only the shell line.
  bool no_terminal = false;
  std::string input;
};

// The tool on `argument` (a name in dir, as the user types it).
inline Command Huepatch(const std::string& dir, const std::string& argument) {
  Command command;
  command.arguments = {argument};
  command.dir = dir;
  return command;
}

// The line the user typed, as the terminal shows it above the run: the program by its name,
// and a byte outside printable ASCII as "?", so that nothing in it acts on the terminal.
inline std::string ShellLine(const Command& command) {
  std::string line = "$ " + std::filesystem::path(command.binary).filename().string();
  for (const std::string& argument : command.arguments) line += " " + argument;
  for (char& c : line) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return line;
}

// Adds a sanitizer option to the environment (the tool's, in a sanitized build).
inline void AddAsanOption(std::vector<std::string>& env, std::string_view option) {
  for (std::string& entry : env) {
    if (entry.starts_with("ASAN_OPTIONS=")) {
      entry.append(":").append(option);
      return;
    }
  }
  // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "..." + string.
  env.push_back(std::string("ASAN_OPTIONS=").append(option));
}

// A word the shell takes as it stands.
inline std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// ---- An unprivileged user --------------------------------------------------------------------

// Lets every user into dir and read it (a test's folder is its owner's alone).
inline void OpenToOthers(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
}

// The command as an unprivileged user (nobody) runs it when the test runs as root, who writes
// through any mode: from a copy of the tool in bin, which that user can reach (the build tree
// may lie where it cannot).
inline Command Unprivileged(Command command, const std::string& bin) {
  OpenToOthers(bin);
  const std::string copy = bin + "/huepatch";
  if (!std::filesystem::exists(copy)) std::filesystem::copy_file(HUEPATCH_BINARY, copy);
  command.binary = copy;
  if (::getuid() == 0) {
    command.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  return command;
}

// ---- strace -------------------------------------------------------------------------------

// strace can trace and inject faults here (a container may refuse ptrace).
inline bool StraceWorks() {
  static const bool works =
      std::system("strace -qq -o /dev/null -e inject=getpid:error=EIO true >/dev/null 2>&1") == 0;
  return works;
}

// strace following every process of the run, its log to `log`, with these options.
inline std::vector<std::string> Strace(const std::string& log, std::vector<std::string> options) {
  // Quiet as -qq, and about how a relative -P path resolved too: standard error is the
  // tool's, for its lines.
  std::vector<std::string> prefix = {"strace", "-f", "--quiet=attach,exit,path-resolution", "-o",
                                     log};
  prefix.insert(prefix.end(), options.begin(), options.end());
  return prefix;
}

// strace options that hold the run 3 s in its first `call`: as it enters the call, or after
// the kernel made it, before it returns.
enum class Hold { kOnEntry, kOnExit };
inline std::vector<std::string> HoldFirst(const std::string& call, Hold hold) {
  const std::string delay = hold == Hold::kOnEntry ? "delay_enter" : "delay_exit";
  return {"-e", "trace=" + call, "-e", "inject=" + call + ":" + delay + "=3s:when=1"};
}

// strace options that stop the run with SIGSTOP as it enters its `when`th `call` (1: the
// first).
inline std::vector<std::string> StopAt(const std::string& call, const std::string& when) {
  return {"-e", "trace=" + call, "-e", "inject=" + call + ":signal=SIGSTOP:when=" + when};
}

// The pid of the process that strace logged as stopped by SIGSTOP, once it has; -1 if that
// did not come within the timeout.
inline pid_t WaitStoppedByStrace(PtySession& session, const std::string& log,
                                 std::chrono::milliseconds timeout = kStartTimeout) {
  pid_t pid = -1;
  session.WaitFor(
      [&] {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
          if (line.find("--- stopped by SIGSTOP ---") != std::string::npos) {
            pid = std::atoi(line.c_str());
            return true;
          }
        }
        return false;
      },
      timeout);
  return pid;
}

// ---- A run ---------------------------------------------------------------------------------

// The run wrote this line (the text, then its line end).
inline bool Shows(const std::string& output, const std::string& line) {
  return output.find(line + "\r") != std::string::npos;
}

// The text of the line the run wrote right under this one; empty when there is none.
inline std::string LineUnder(const std::string& output, const std::string& line) {
  constexpr std::string_view kEnd = "\r\n";  // the terminal adds a CR to the line's LF
  const std::size_t at = output.find(line + std::string(kEnd));
  if (at == std::string::npos) return {};
  const std::size_t from = at + line.size() + kEnd.size();
  return output.substr(from, output.find('\r', from) - from);
}

// One program in a terminal of its own, from its start to its end. Several may run at once
// (two runs on one file); each is killed, if still running, when it goes.
class ProgramRun {
 public:
  ProgramRun() : session_(std::make_unique<PtySession>()) {}

  // Starts the command after its shell line, without core files (crashes are among the
  // cases). False when the terminal or the process cannot be made.
  bool Start(const Command& command) {
    std::vector<std::string> argv = {"/bin/sh", "-c", Script(command), "sh", command.dir};
    if (command.no_terminal) argv.insert(argv.end(), {"setsid", "-w"});
    argv.insert(argv.end(), command.prefix.begin(), command.prefix.end());
    argv.push_back(command.binary);
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    PtyOptions options = command.terminal;
    options.before = ShellLine(command) + "\r\n";
    KeepJournalHere(options.env);
    // LeakSanitizer cannot stop the world of a process that a tracer already traces.
    if (!command.prefix.empty() && command.prefix.front() == "strace") {
      AddAsanOption(options.env, "detect_leaks=0");
    }
    started = session_->Start(argv, options);
    return started;
  }

  // Waits until the colors screen is up (the one rule: ColorsScreenUp); false when the run
  // ended first or the timeout passed.
  bool WaitForScreen(std::chrono::milliseconds timeout = kStartTimeout) {
    PtySession& s = *session_;
    screen_shown = s.WaitFor([&] { return ColorsScreenUp(s) || s.WaitExit(0ms).ended; }, timeout) &&
                   ColorsScreenUp(s);
    return screen_shown;
  }

  // Waits for the end, at most the timeout; the status says whether it came.
  const ExitStatus& WaitEnd(std::chrono::milliseconds timeout = kStartTimeout) {
    status = session_->WaitExit(timeout);
    return status;
  }

  // The whole run of a command that is to end by itself, no key sent.
  static ProgramRun ToEnd(const Command& command,
                          std::chrono::milliseconds timeout = kStartTimeout) {
    ProgramRun run;
    if (run.Start(command)) run.WaitEnd(timeout);
    return run;
  }

  // The whole run that accepts an edit: once the screen is up, calls while_shown (the
  // target changing under the screen, say), then changes the first field's first digit and
  // accepts with Ctrl+J. Where the screen never shows, no key is sent.
  static ProgramRun Accepting(const Command& command, const std::function<void()>& while_shown = {},
                              std::chrono::milliseconds timeout = kStartTimeout) {
    ProgramRun run;
    if (!run.Start(command)) return run;
    if (run.WaitForScreen(timeout)) {
      if (while_shown) while_shown();
      run.Session().Send("7\n");
    }
    run.WaitEnd(timeout);
    return run;
  }

  PtySession& Session() { return *session_; }
  const PtySession& Session() const { return *session_; }
  // Every byte the run wrote to the terminal, and the terminal's text now.
  const std::string& Output() const { return session_->Output(); }
  std::string Screen() const { return session_->ScreenText(); }
  bool Shows(const std::string& line) const { return e2e::Shows(Output(), line); }
  // What a run without a terminal wrote to standard output and to standard error.
  std::string Stdout() const { return Stream("stdout"); }
  std::string Stderr() const { return Stream("stderr"); }
  std::string LineUnder(const std::string& line) const { return e2e::LineUnder(Output(), line); }

  bool started = false;
  bool screen_shown = false;  // WaitForScreen saw the colors screen up
  ExitStatus status;          // as WaitEnd found it

 private:
  // The shell's script: into the directory, then the program with its redirections.
  std::string Script(const Command& command) {
    std::string script = "ulimit -c 0; cd \"$1\" && shift && exec \"$@\"";
    if (!command.stdout_path.empty()) script += " >" + ShellQuoted(command.stdout_path);
    if (!command.stderr_path.empty()) script += " 2>" + ShellQuoted(command.stderr_path);
    if (command.no_terminal) {
      streams_ = std::make_unique<testsupport::TempDir>();
      testsupport::WriteFile(streams_->Sub("stdin"), testsupport::ToBytes(command.input));
      const auto file = [&](std::string_view name) { return ShellQuoted(streams_->Sub(name)); };
      script += " <" + file("stdin") + " >" + file("stdout") + " 2>" + file("stderr");
    }
    return script;
  }

  // Every write is recorded in the user's journal: a run that names no place for it (neither
  // XDG_STATE_HOME nor HOME) keeps it in a folder of its own, which the unprivileged user may
  // write too, never in the home of the user who runs the tests.
  void KeepJournalHere(std::vector<std::string>& env) {
    for (const std::string& entry : env) {
      if (entry.starts_with("XDG_STATE_HOME=") || entry.starts_with("HOME=")) return;
    }
    state_ = std::make_unique<testsupport::TempDir>();
    std::filesystem::permissions(state_->Path(), std::filesystem::perms::all);
    env.push_back("XDG_STATE_HOME=" + state_->Path());
  }

  std::string Stream(std::string_view name) const {
    if (!streams_) return {};
    const testsupport::Bytes bytes = testsupport::ReadFile(streams_->Sub(name));
    return std::string(bytes.begin(), bytes.end());
  }

  std::unique_ptr<PtySession> session_;
  std::unique_ptr<testsupport::TempDir> streams_;  // a run without a terminal: its streams
  std::unique_ptr<testsupport::TempDir> state_;    // the journal's place, where none was given
};

// Ends a wait as the user or another process would: the bytes typed (Ctrl+C), else the
// signal sent. False where the signal could not be sent.
inline bool EndWait(ProgramRun& run, const char* typed, int signal_number) {
  if (typed != nullptr) {
    run.Session().Send(typed);
    return true;
  }
  return ::kill(run.Session().Pid(), signal_number) == 0;
}

}  // namespace e2e
