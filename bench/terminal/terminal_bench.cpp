// The tool on its screen against a bare ncurses program that draws one line, both in the e2e
// pty harness (a pseudo-terminal read back through libvterm):
// - the time from the start of the process until its screen shows, interleaved runs;
// - the bytes of the first frame and of each typed key, typing 0123456789abcdefABCDEF into
//   the fields one key at a time, against ncurses sending the same screens
//   (terminal/screen_bytes.h);
// - private memory (RssAnon) and mapped page cache (RssFile) with the screen up, on a small
//   target and on a 1 GiB one of random bytes whose ID is near its start (the backward
//   search scans all of it).
// Prints rows for bench/run-all.sh.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/bench_files.h"
#include "common/figures.h"
#include "e2e/colors_screen.h"
#include "e2e/pty_session.h"
#include "terminal/screen_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr int kFrameRounds = 41;
constexpr long kPrivateAllowanceKiB = 256;

// ---- The programs and what shows that each is up -------------------------------------------

using Shown = std::function<bool(e2e::PtySession&)>;

struct Program {
  std::string label;
  std::vector<std::string> argv;
  Shown shown;  // its first frame is on the terminal
  Shown up;     // its screen waits for keys
  const char* leave;
};

// The tool's first frame is on the terminal, by the rule the end-to-end tests use. Not the
// hint that follows it: that waits for the terminal's answer to a query made after the
// frame, a round trip the peer's one line never makes.
bool ToolShown(e2e::PtySession& session) {
  return session.WaitFor([&] { return e2e::FirstFrameShown(session); }, e2e::kStartTimeout);
}

bool ToolUp(e2e::PtySession& session) {
  return e2e::WaitForColorsScreen(session);
}

// The tool on a target of the bench's folder, which is the current one: a bare DOS-style
// name, as a user starts it there, and no shell in between.
Program Tool(const std::string& name) {
  return {"huepatch " + name, {HUEPATCH_BINARY, name}, ToolShown, ToolUp, "\x1b"};
}

Program Ncurses() {
  const Shown ready = [](e2e::PtySession& session) {
    return session.WaitForText("ncurses is ready");
  };
  return {"bare ncurses (one line)", {NCURSES_ONE_LINE_BINARY}, ready, ready, "\r"};
}

// ---- Time to the first frame -----------------------------------------------------------------

// Milliseconds from just before the start until the screen shows; -1 if it never does.
double TimeToFirstFrame(const Program& program) {
  e2e::PtySession session;
  const auto start = Clock::now();
  if (!session.Start(program.argv, bench::BenchTerminal()) || !program.shown(session)) return -1;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  session.Send(program.leave);
  return session.WaitExit().ended ? ms : -1;
}

bool FirstFrameRows(const Program& tool, const Program& ncurses) {
  std::vector<double> ours, peer;
  for (int round = -1; round < kFrameRounds; ++round) {
    const bool tool_first = round % 2 == 0;
    const double a = TimeToFirstFrame(tool_first ? tool : ncurses);
    const double b = TimeToFirstFrame(tool_first ? ncurses : tool);
    if (a < 0 || b < 0) return false;
    if (round < 0) continue;
    ours.push_back(tool_first ? a : b);
    peer.push_back(tool_first ? b : a);
  }
  bench::Print({"time to first frame, 80x25 pty", bench::Ms(bench::Summarize(ours), "%.2f"),
                ncurses.label, bench::Ms(bench::Summarize(peer), "%.2f"),
                bench::MedianRatio(ours, peer), bench::Goal{1.2, "<= 1.20"}, ""});
  return true;
}

// ---- Memory ------------------------------------------------------------------------------------

// A field of /proc/PID/status in KiB, or -1.
long StatusKiB(pid_t pid, const char* field) {
  FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  long kib = -1;
  char line[256];
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      kib = std::strtol(line + length + 1, nullptr, 10);
    }
  }
  std::fclose(status);
  return kib;
}

struct Memory {
  long anon_kib = -1, file_kib = -1;  // with the screen up
};

// The program's memory once its screen waits for keys.
bool Measure(const Program& program, Memory& memory) {
  e2e::PtySession session;
  if (!session.Start(program.argv, bench::BenchTerminal())) return false;
  const bool shown = program.up(session);
  memory.anon_kib = StatusKiB(session.Pid(), "RssAnon");
  memory.file_kib = StatusKiB(session.Pid(), "RssFile");
  session.Send(program.leave);
  return shown && session.WaitExit().ended && memory.anon_kib >= 0;
}

std::string KiB(long kib) {
  return std::to_string(kib) + " KiB";
}

void PrivateRow(const std::string& figure, const Memory& ours, const Memory& ncurses) {
  const auto peer = static_cast<double>(ncurses.anon_kib);
  bench::Print({figure, KiB(ours.anon_kib), "bare ncurses: RssAnon", KiB(ncurses.anon_kib),
                static_cast<double>(ours.anon_kib) / peer,
                bench::Goal{(peer + kPrivateAllowanceKiB) / peer, "<= +256 KiB"}, ""});
}

bool MemoryRows(const bench::BenchFiles& files) {
  Memory small, big, ncurses;
  bench::FillPageCache(files.Path(files.first));
  if (!Measure(Ncurses(), ncurses) || !Measure(Tool(files.small), small) ||
      !Measure(Tool(files.first), big)) {
    return false;
  }
  PrivateRow("private memory (RssAnon), screen up, small target", small, ncurses);
  PrivateRow("  the same, 1 GiB target after a full scan", big, ncurses);
  const auto file_row = [&](const std::string& figure, const Memory& ours) {
    bench::Print({figure, KiB(ours.file_kib), "bare ncurses: RssFile", KiB(ncurses.file_kib),
                  static_cast<double>(ours.file_kib) / static_cast<double>(ncurses.file_kib),
                  std::nullopt, ""});
  };
  file_row("mapped page cache (RssFile), screen up, small target", small);
  file_row("  the same, 1 GiB target after a full scan", big);
  return true;
}

}  // namespace

int main() {
  const auto files = bench::PrepareFiles();
  if (!files || chdir(files->dir.c_str()) != 0) return 1;
  const Program tool = Tool(files->small), ncurses = Ncurses();
  const bool ok = FirstFrameRows(tool, ncurses) &&
                  bench::ScreenBytesRows(tool.argv, NCURSES_REPLAY_BINARY) && MemoryRows(*files);
  bench::Note(bench::Format("terminal: first frame, median (worst) of %.0f interleaved pairs in "
                            "the e2e pty harness at 80x25",
                            kFrameRounds) +
              "; memory from /proc/PID/status once the screen is up");
  return ok ? 0 : 1;
}
