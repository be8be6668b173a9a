// The tool in terminals of their own, not the test's emulator: kitty (under Xvfb) and tmux,
// each of which logs what it does not understand, and GNU screen, which logs nothing but
// shows what it took wrongly. Nothing the tool sends is in those logs or on that screen, and
// the run works as anywhere: the screen shows, a key accepts once the answers are in, the
// block is written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/huepatch_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The standard output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A shell command started in the background, killed with its process group if still running
// when it goes.
class Background {
 public:
  explicit Background(const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Background() {
    if (pid_ <= 0) return;
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  pid_t pid_ = -1;
};

class RealTerminals : public EndToEnd {
 protected:
  // The tool on the target, its lines to err and its exit code to code, in the target's folder;
  // its journal in a folder of the test's, not in the home of the user who runs the tests.
  std::string ToolCommand() const {
    return "cd " + ShellQuoted(target_.Dir()) + " && XDG_STATE_HOME=" + ShellQuoted(state_.Path()) +
           " " + ShellQuoted(HUEPATCH_BINARY) + " target 2>err; echo $? >code";
  }
  std::string File(const std::string& name) const { return target_.Sub(name); }
  bool Ended() const { return std::filesystem::exists(File("code")); }
  testsupport::TempDir state_;

  // The run accepted: exit 0, its line, the first digit typed written.
  void ExpectAccepted() {
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, kStartTimeout));
    EXPECT_EQ(Slurp(File("code")), "0\n");
    EXPECT_EQ(Slurp(File("err")), std::string(kName) + " updated successfully\n");
    EXPECT_EQ(ReadFile(target_.Path()), target_.With(0, 0x78));
  }
};

// The issue's case: kitty logged "[PARSE ERROR] Unknown CSI code: 'm' with start_modifier:
// '?' ... parameters: '4'" on every start of the tool, for the modifyOtherKeys query. Its
// log now holds nothing at all: the kitty protocol answers, so that query never goes out.
TEST_F(RealTerminals, KittyLogsNothingTheToolSends) {
  for (const char* program : {"kitty", "xvfb-run", "Xvfb", "xauth"}) {
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed (Debian: kitty, xvfb)";
  }
  const std::string socket = "unix:" + File("kitty.sock");
  const std::string remote = "kitty @ --to " + ShellQuoted(socket) + " ";
  const Background kitty(
      "env -u TMUX xvfb-run -a -s '-screen 0 1280x1024x24' kitty --config NONE -o "
      "allow_remote_control=yes "
      "-o initial_window_width=100c -o initial_window_height=30c -o remember_window_size=no "
      "--listen-on " +
      ShellQuoted(socket) + " sh -c " + ShellQuoted(ToolCommand()) + " >" +
      ShellQuoted(File("kitty.log")) + " 2>&1");
  const bool shown = WaitUntil(
      [&] {
        return Output(remote + "get-text 2>/dev/null").find("Window Border") != std::string::npos;
      },
      kStartTimeout);
  if (!shown && Slurp(File("kitty.log")).find("OpenGL") != std::string::npos) {
    GTEST_SKIP() << "kitty cannot open a window here: " << Slurp(File("kitty.log"));
  }
  ASSERT_TRUE(shown) << Slurp(File("kitty.log"));
  // kitty tells Ctrl+Enter apart: no hint, and a key typed now accepts.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Output(remote + "get-text").find(kKeysHint), std::string::npos);
  ASSERT_EQ(std::system((remote + "send-text '7\\n' >/dev/null").c_str()), 0);
  ExpectAccepted();
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(File("kitty.sock")); }, 10s));
  EXPECT_EQ(Slurp(File("kitty.log")), "") << "kitty's own log";
}

// tmux, run with its log on (-vv), logs every sequence it does not know as "unknown": in a
// tmux pane the tool asks only DA1 and sets only modifyOtherKeys, which tmux knows. The hint
// stands (tmux passes Ctrl+Enter on as Enter unless extended-keys is on) and ^J accepts.
TEST_F(RealTerminals, TmuxLogsNothingUnknownTheToolSends) {
  if (!Installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string tmux = "cd " + ShellQuoted(target_.Dir()) + " && TMUX= tmux -S " +
                           ShellQuoted(File("tmux.sock")) + " ";
  ASSERT_EQ(std::system((tmux + "-vv -f /dev/null new-session -d -x 100 -y 30 " +
                         ShellQuoted(ToolCommand()))
                            .c_str()),
            0);
  const auto pane = [&] { return Output(tmux + "capture-pane -p 2>/dev/null"); };
  const bool up =
      WaitUntil([&] { return pane().find(kKeysHint) != std::string::npos; }, kStartTimeout);
  EXPECT_TRUE(up) << pane();
  ASSERT_EQ(std::system((tmux + "send-keys 7 C-j").c_str()), 0);
  ExpectAccepted();
  // The server ends with its last pane; whatever is left of it goes now, its log complete.
  if (std::system((tmux + "kill-server 2>/dev/null").c_str()) != 0) {
  }
  std::string unknown;
  for (const auto& entry : std::filesystem::directory_iterator(target_.Dir())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("tmux-server-")) continue;
    std::istringstream log(Slurp(entry.path().string()));
    for (std::string line; std::getline(log, line);) {
      if (line.find("unknown") != std::string::npos) unknown += line + "\n";
    }
  }
  EXPECT_EQ(unknown, "") << "tmux's own log";
}

// A row as its shape: each cell's character where it is printable ASCII, '#' for any other
// (the box characters), no trailing blanks.
std::string Shape(std::string row) {
  for (char& c : row) {
    if (c < 0x20 || c > 0x7E) c = '#';
  }
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A hardcopy row (one byte a cell; screen writes box characters in a code of its own, some
// of them as letters) as the emulator's shape: its own byte wherever the emulator shows a
// box character.
std::string AsShaped(std::string row, const std::string& shape) {
  row = Shape(row);
  for (std::size_t x = 0; x < row.size() && x < shape.size(); ++x) {
    if (shape[x] == '#') row[x] = '#';
  }
  return row;
}

std::string ShapeOf(const PtySession& session, int y, int columns) {
  std::string row;
  for (int x = 1; x <= columns; ++x) {
    const char32_t glyph = session.Cell(x, y).glyph;
    row += glyph < 0x20 || glyph > 0x7E ? '#' : static_cast<char>(glyph);
  }
  return Shape(row);
}

// GNU screen ignores what it does not know, and what it took wrongly would show: a stray
// character, a cursor restored, a row out of place. Its hardcopy of the window is, row by
// row, what the test's emulator shows of the same run at the same size, and ^J accepts.
TEST_F(RealTerminals, ScreenShowsWhatTheEmulatorShows) {
  if (!Installed("screen")) GTEST_SKIP() << "GNU screen is not installed (Debian: screen)";
  constexpr int kColumns = 80, kRows = 24;  // a detached screen's size
  std::vector<std::string> expected;
  {
    Command command = launch_;
    command.terminal.columns = kColumns;
    command.terminal.rows = kRows;
    command.terminal.env = {"TERM=screen", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    ProgramRun reference;
    ASSERT_TRUE(reference.Start(command));
    ASSERT_TRUE(reference.WaitForScreen()) << reference.Screen();
    for (int y = 1; y <= kRows; ++y) expected.push_back(ShapeOf(reference.Session(), y, kColumns));
    reference.Session().Send("\x1b");
    ASSERT_TRUE(reference.WaitEnd().ended);
  }
  const std::string screens = File("screens");
  std::filesystem::create_directory(screens);
  std::filesystem::permissions(screens, std::filesystem::perms::owner_all);
  const std::string screen = "SCREENDIR=" + ShellQuoted(screens) + " screen -S huepatch ";
  ASSERT_EQ(std::system(("env -u TMUX TERM=xterm-256color LANG=C.UTF-8 " + screen +
                         "-U -dm sh -c " + ShellQuoted("TERM=screen " + ToolCommand()))
                            .c_str()),
            0);
  const std::string copy = File("hardcopy");
  const auto hardcopy = [&] {
    std::filesystem::remove(copy);
    if (std::system((screen + "-X hardcopy " + ShellQuoted(copy) + " >/dev/null 2>&1").c_str()) !=
        0)
      return std::string();
    return Slurp(copy);
  };
  const bool up =
      WaitUntil([&] { return hardcopy().find(kKeysHint) != std::string::npos; }, kStartTimeout);
  const std::string shown = hardcopy();
  ASSERT_TRUE(up) << shown;
  std::istringstream rows(shown);
  std::string row;
  for (int y = 1; y <= kRows && std::getline(rows, row); ++y) {
    const std::string& want = expected[static_cast<std::size_t>(y - 1)];
    EXPECT_EQ(AsShaped(row, want), want) << "row " << y;
  }
  ASSERT_EQ(std::system((screen + "-X stuff '7\\012'").c_str()), 0);
  ExpectAccepted();
}

}  // namespace
}  // namespace e2e
