#pragma once
// One run of the built tool in a pseudo-terminal on a target in a directory of its own, for
// the fault and bad-target tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "colors/config_area.h"
#include "e2e/pty_session.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace e2e {

// The configuration area's ID as it stands in every target file, from the program's own area
// so that no second copy of it is spelled out anywhere.
inline const std::string_view kAreaId = colors::OwnColorsBlockId();
inline constexpr std::size_t kBlockSize = 62;

// A target: filler, the ID with its 62-byte block, and a tail after it.
inline std::string FixtureTarget(std::size_t before = 3000, std::size_t after = 500) {
  std::string bytes(before, 'p');
  bytes += kAreaId;
  for (std::size_t i = 0; i < kBlockSize; ++i) bytes += static_cast<char>(0x10 + i);
  bytes += std::string(after, 'q');
  return bytes;
}

inline void WriteTarget(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadTarget(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A target "prog" in a fresh directory; when running, a copy of sleep that carries the area
// and runs from the file (so that it is busy).
class TargetDir {
 public:
  explicit TargetDir(bool running) {
    original_ = running ? ReadTarget("/bin/sleep") + FixtureTarget(10, 10) : FixtureTarget();
    WriteTarget(Path(), original_);
    if (running) {
      namespace fs = std::filesystem;
      fs::permissions(Path(),
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
      ok_ = program_.Start(Path());
    }
  }
  bool Ok() const { return dir_.Ok() && ok_; }
  const std::string& Dir() const { return dir_.Path(); }
  std::string Path() const { return dir_.Sub("prog"); }
  std::string Sub(std::string_view name) const { return dir_.Sub(name); }
  const std::string& Original() const { return original_; }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  testsupport::TempDir dir_;
  testsupport::RunningProgram program_;
  std::string original_;
  bool ok_ = true;
};

struct RunSettings {
  std::string binary = HUEPATCH_BINARY;
  // Commands the tool runs under, each with its arguments (setpriv, unshare, strace ...).
  std::vector<std::string> prefix;
  // On the screen: change the first byte and accept with Ctrl+J (else no key is sent and the
  // run must end before the screen).
  bool accept = false;
  // Called once the screen shows, before the keys (the target changing under the screen).
  std::function<void()> while_shown;
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

struct HuepatchRun {
  bool started = false;
  bool screen_shown = false;
  ExitStatus status;
  std::string screen;  // the terminal's text at the end
  std::string output;  // every byte the run wrote to the terminal
};

inline constexpr std::string_view kAcceptsHeader = "<^Enter>Accepts";

// The run wrote this line (the text, then its line end).
inline bool Shows(const std::string& output, const std::string& line) {
  return output.find(line + "\r") != std::string::npos;
}
inline bool Shows(const HuepatchRun& run, const std::string& line) {
  return Shows(run.output, line);
}

// strace can trace and inject faults here (a container may refuse ptrace).
inline bool StraceWorks() {
  return std::system("strace -qq -o /dev/null -e inject=getpid:error=EIO true >/dev/null 2>&1") ==
         0;
}

// Runs the tool in dir (so the argument is a name in it) under settings.prefix.
inline HuepatchRun RunHuepatch(const std::string& dir, const std::string& argument,
                               const RunSettings& settings = {}) {
  std::vector<std::string> argv = {"/usr/bin/env", "-C", dir};
  argv.insert(argv.end(), settings.prefix.begin(), settings.prefix.end());
  argv.push_back(settings.binary);
  argv.push_back(argument);
  PtyOptions options;
  options.env = settings.env;
  HuepatchRun run;
  PtySession session;
  run.started = session.Start(argv, options);
  if (!run.started) return run;
  const auto shown = [&] { return session.ScreenText().find(kAcceptsHeader) != std::string::npos; };
  if (settings.accept || settings.while_shown) {
    run.screen_shown =
        session.WaitFor([&] { return shown() || session.WaitExit(0ms).ended; }, settings.timeout) &&
        shown();
    if (run.screen_shown) {
      if (settings.while_shown) settings.while_shown();
      if (settings.accept) session.Send("7\n");  // the first field's first digit, then accept
    }
  }
  run.status = session.WaitExit(settings.timeout);
  run.screen = session.ScreenText();
  run.output = session.Output();
  return run;
}

}  // namespace e2e
