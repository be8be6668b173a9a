// What the terminal layer costs, measured through the e2e pty harness: bytes sent for the
// first frame, for the update after one typed key and for a full repaint of the same screen
// (SIGWINCH), and the time to the first frame against a bare ncurses program that draws one
// line; for the tool itself on a small target and for the toolkit demo. Then the tool's peak
// memory against the same ncurses program: the high-water mark of its resident set (VmHWM)
// once its screen is up, after the search, on a small target and on a 1 GiB one whose ID
// stands near its start (so the search scans the whole file).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "e2e/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;
constexpr int kTypedKeys = 8;
constexpr auto kStartTimeout = std::chrono::seconds(20);

e2e::PtyOptions Options() {
  e2e::PtyOptions options;
  options.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  return options;
}

// ---- The programs and what shows that each is up -----------------------------------------

using Shown = std::function<bool(e2e::PtySession&)>;

struct Program {
  std::vector<std::string> argv;
  Shown shown;
};

bool DemoShown(e2e::PtySession& session) {
  return session.WaitFor([&] {
    return session.ScreenText().find("Type keys; Enter ends") != std::string::npos &&
           session.CursorVisible();
  });
}

// The colors screen waits for keys: the cursor on the first field's first digit.
constexpr int kFirstFieldX = 24, kFirstFieldY = 6;
bool ToolShown(e2e::PtySession& session) {
  return session.WaitFor(
      [&] {
        return session.AltScreen() && session.CursorVisible() &&
               session.CursorX() == kFirstFieldX && session.CursorY() == kFirstFieldY &&
               session.ScreenText().find("Window Border") != std::string::npos;
      },
      kStartTimeout);
}

bool NcursesShown(e2e::PtySession& session) {
  return session.WaitForText("ncurses is ready");
}

// The tool on the target `name` (a DOS-style name) in dir, as a user starts it there.
Program Tool(const std::string& dir, const std::string& name) {
  return {{"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", dir, HUEPATCH_BINARY, name},
          ToolShown};
}

// ---- Targets ------------------------------------------------------------------------------

// The configuration area: the ID, then a block of bytes that count up.
std::string ConfigArea() {
  std::string area(colors::OwnColorsBlockId());
  for (std::size_t i = 0; i < colors::kColorsBlockSize; ++i) area += static_cast<char>(0x40 + i);
  return area;
}

// Bytes that cannot hold the ID (no 'W').
std::string Filler(std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(i * 7 % 0x50);
  return out;
}

bool WriteSmallTarget(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << Filler(300) << ConfigArea() << Filler(150);
  return static_cast<bool>(out.flush());
}

// Sparse but for the area near its start: the search scans all of it, reading zeros.
bool WriteLargeTarget(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string area = ConfigArea();
  const bool ok = pwrite(fd, area.data(), area.size(), 4096) == static_cast<ssize_t>(area.size()) &&
                  ftruncate(fd, off_t{1} << 30) == 0;
  return close(fd) == 0 && ok;
}

// ---- Measurements -------------------------------------------------------------------------

// Bytes written from now until the program has been quiet for a while.
std::size_t BytesUntilQuiet(e2e::PtySession& session) {
  const std::size_t from = session.Output().size();
  std::size_t seen = from;
  do {
    seen = session.Output().size();
    session.Pump(std::chrono::milliseconds(100));
  } while (session.Output().size() != seen);
  return seen - from;
}

struct Bytes {
  std::size_t first = 0, per_key = 0, repaint = 0;
  bool ok = false;
};

// Keys that each change what the screen shows at the cursor, and Esc (or Enter) to leave.
Bytes FrameBytes(const Program& program, const std::string& keys, const char* leave) {
  Bytes bytes;
  e2e::PtySession session;
  if (!session.Start(program.argv, Options()) || !program.shown(session)) return bytes;
  bytes.first = session.Output().size() + BytesUntilQuiet(session);
  std::size_t typed = 0;
  for (char key : keys) {
    session.Send(std::string(1, key));
    typed += BytesUntilQuiet(session);
  }
  bytes.per_key = typed / keys.size();
  session.Signal(SIGWINCH);
  bytes.repaint = BytesUntilQuiet(session);
  session.Send(leave);
  bytes.ok = session.WaitExit().ended;
  return bytes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from the start of the program until it shows, median of kRuns.
double TimeToFirstFrame(const Program& program, const char* leave) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    e2e::PtySession session;
    const auto start = Clock::now();
    if (!session.Start(program.argv, Options()) || !program.shown(session)) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    session.Send(leave);
    session.WaitExit();
  }
  return Median(times);
}

// The program's resident-set high-water mark in KiB once it shows, or -1.
long PeakResidentKiB(const Program& program, const char* leave) {
  e2e::PtySession session;
  if (!session.Start(program.argv, Options()) || !program.shown(session)) return -1;
  long kib = -1;
  std::ifstream status("/proc/" + std::to_string(session.Pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) kib = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  session.Send(leave);
  return session.WaitExit().ended ? kib : -1;
}

void Row(const char* benchmark, const std::string& measure, const std::string& value) {
  std::printf("%s\t%s\t%s\n", benchmark, measure.c_str(), value.c_str());
}

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/huepatch-bench-XXXXXX";
  const char* dir_made = mkdtemp(dir_template);
  if (dir_made == nullptr) return 1;
  const std::string dir = dir_made;
  const std::string small = dir + "/small.exe", large = dir + "/large.exe";
  bool ok = WriteSmallTarget(small) && WriteLargeTarget(large);

  const Program tool = Tool(dir, "small");
  const Program demo{{TOOLKIT_DEMO_BINARY}, DemoShown};
  const Program ncurses{{NCURSES_ONE_LINE_BINARY}, NcursesShown};
  const char* esc = "\x1b";

  // Hex digits typed over the first field's digits, each one a change on the screen.
  const Bytes tool_bytes = ok ? FrameBytes(tool, "12345678", esc) : Bytes{};
  const Bytes demo_bytes = FrameBytes(demo, "xyzxyzxy", "\r");
  const double tool_ms = TimeToFirstFrame(tool, esc);
  const double demo_ms = TimeToFirstFrame(demo, "\r");
  const double ncurses_ms = TimeToFirstFrame(ncurses, "\r");
  const long tool_small_kib = PeakResidentKiB(tool, esc);
  const long tool_large_kib = ok ? PeakResidentKiB(Tool(dir, "large"), esc) : -1;
  const long ncurses_kib = PeakResidentKiB(ncurses, "\r");
  unlink(small.c_str());
  unlink(large.c_str());
  rmdir(dir.c_str());

  auto rows = [](const char* who, const Bytes& b) {
    const std::string name = std::string(who) + ", 80x25: ";
    Row("terminal", name + "first frame (bytes)", std::to_string(b.first));
    Row("terminal", name + "per typed key (bytes, mean of " + std::to_string(kTypedKeys) + ")",
        std::to_string(b.per_key));
    Row("terminal", name + "full repaint (bytes)", std::to_string(b.repaint));
  };
  rows("huepatch", tool_bytes);
  rows("toolkit demo", demo_bytes);
  Row("terminal", "time to first frame, huepatch (ms, median of 15)", Ms(tool_ms));
  Row("terminal", "time to first frame, toolkit demo (ms, median of 15)", Ms(demo_ms));
  Row("terminal", "time to first frame, bare ncurses one line (ms, median of 15)", Ms(ncurses_ms));
  Row("memory", "peak RSS, huepatch, 533-byte target (KiB)", std::to_string(tool_small_kib));
  Row("memory", "peak RSS, huepatch, 1 GiB target, full scan (KiB)",
      std::to_string(tool_large_kib));
  Row("memory", "peak RSS, bare ncurses one line (KiB)", std::to_string(ncurses_kib));
  const bool all = tool_bytes.ok && demo_bytes.ok && tool_ms >= 0 && demo_ms >= 0 &&
                   ncurses_ms >= 0 && tool_small_kib >= 0 && tool_large_kib >= 0 &&
                   ncurses_kib >= 0;
  return all ? 0 : 1;
}
