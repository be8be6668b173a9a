#pragma once
// Programs started in a pseudo-terminal as a user starts them from a shell: the shell line on
// the terminal, then the program in a directory of its choosing, perhaps under other commands
// (strace, setpriv, unshare, job control).
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"

namespace e2e {

// What a test starts, and where.
struct Command {
  std::string binary = HUEPATCH_BINARY;
  std::vector<std::string> arguments;
  // Commands the program runs under, each with its arguments: the first is started.
  std::vector<std::string> prefix;
  std::string dir = ".";      // the working directory
  PtyOptions terminal;        // its size and the program's environment; the shell line goes before
  bool quiet_stderr = false;  // standard error to /dev/null (the tool's own lines go to /dev/tty)
  std::string stdout_path;    // standard output to this file, else to the terminal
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

// Starts the command after its shell line, without core files (crashes are among the cases).
inline bool Spawn(PtySession& session, const Command& command) {
  std::string script = "ulimit -c 0; cd \"$1\" && shift && exec \"$@\"";
  if (command.quiet_stderr) script += " 2>/dev/null";
  if (!command.stdout_path.empty()) script += " >" + ShellQuoted(command.stdout_path);
  std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh", command.dir};
  argv.insert(argv.end(), command.prefix.begin(), command.prefix.end());
  argv.push_back(command.binary);
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  PtyOptions options = command.terminal;
  options.before = ShellLine(command) + "\r\n";
  // LeakSanitizer cannot stop the world of a process that a tracer already traces.
  if (!command.prefix.empty() && command.prefix.front() == "strace") {
    AddAsanOption(options.env, "detect_leaks=0");
  }
  return session.Start(argv, options);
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
  std::vector<std::string> prefix = {"strace", "-f", "-qq", "-o", log};
  prefix.insert(prefix.end(), options.begin(), options.end());
  return prefix;
}

// strace options that stop the run with SIGSTOP as it enters its `when`th `call` (1: the
// first).
inline std::vector<std::string> StopAt(const std::string& call, const std::string& when) {
  return {"-e", "trace=" + call, "-e", "inject=" + call + ":signal=SIGSTOP:when=" + when};
}

// The pid of the process that strace logged as stopped by SIGSTOP, once it has; -1 if that
// did not come within the timeout.
inline pid_t WaitStoppedByStrace(PtySession& session, const std::string& log,
                                 std::chrono::milliseconds timeout = 20s) {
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

// ---- A whole run ----------------------------------------------------------------------------

inline constexpr std::string_view kAcceptsHeader = "<^Enter>Accepts";

struct RunResult {
  bool started = false;
  bool screen_shown = false;
  ExitStatus status;
  std::string screen;  // the terminal's text at the end
  std::string output;  // every byte the run wrote to the terminal
};

// The run wrote this line (the text, then its line end).
inline bool Shows(const std::string& output, const std::string& line) {
  return output.find(line + "\r") != std::string::npos;
}
inline bool Shows(const RunResult& run, const std::string& line) {
  return Shows(run.output, line);
}

// The text of the line the run wrote right under this one; empty when there is none.
inline std::string LineUnder(const std::string& output, const std::string& line) {
  constexpr std::string_view kEnd = "\r\r\n";  // the terminal adds a CR to the line's LF
  const std::size_t at = output.find(line + std::string(kEnd));
  if (at == std::string::npos) return {};
  const std::size_t from = at + line.size() + kEnd.size();
  return output.substr(from, output.find('\r', from) - from);
}

// Starts the command and waits for its end. With `accept`, once the screen shows, calls
// while_shown (the target changing under the screen), then changes the first byte and accepts
// with Ctrl+J; without, no key is sent and the run must end before the screen.
inline RunResult RunToEnd(const Command& command, bool accept = false,
                          const std::function<void()>& while_shown = {},
                          std::chrono::milliseconds timeout = 20s) {
  RunResult run;
  PtySession session;
  run.started = Spawn(session, command);
  if (!run.started) return run;
  const auto shown = [&] { return session.ScreenText().find(kAcceptsHeader) != std::string::npos; };
  if (accept) {
    run.screen_shown =
        session.WaitFor([&] { return shown() || session.WaitExit(0ms).ended; }, timeout) && shown();
    if (run.screen_shown) {
      if (while_shown) while_shown();
      session.Send("7\n");  // the first field's first digit, then accept
    }
  }
  run.status = session.WaitExit(timeout);
  run.screen = session.ScreenText();
  run.output = session.Output();
  return run;
}

// The run that accepts an edit, as above.
inline RunResult AcceptRun(const Command& command, const std::function<void()>& while_shown = {},
                           std::chrono::milliseconds timeout = 20s) {
  return RunToEnd(command, true, while_shown, timeout);
}

}  // namespace e2e
