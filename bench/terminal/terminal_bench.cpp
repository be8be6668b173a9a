// Bytes the terminal layer sends for the toolkit demo's first frame, for the update after
// one typed character and for a full repaint of the same screen (SIGWINCH), and the time to
// the first frame against a bare ncurses program that draws one line.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

e2e::PtyOptions Options() {
  e2e::PtyOptions options;
  options.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  return options;
}

bool FrameShown(e2e::PtySession& session) {
  return session.WaitFor([&] {
    return session.ScreenText().find("Type keys; Enter ends") != std::string::npos &&
           session.CursorVisible();
  });
}

// Bytes written from now until the program has been quiet for a while.
std::size_t BytesUntilQuiet(e2e::PtySession& session, std::size_t from) {
  std::size_t seen = session.Output().size();
  do {
    seen = session.Output().size();
    session.Pump(std::chrono::milliseconds(100));
  } while (session.Output().size() != seen);
  return seen - from;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from the start of the program until `shown` holds, median of kRuns.
template <typename Shown>
double TimeToFirstFrame(const char* program, Shown shown) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    e2e::PtySession session;
    const auto start = Clock::now();
    if (!session.Start({program}, Options()) || !shown(session)) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    session.Send("\r");
    session.WaitExit();
  }
  return Median(times);
}

void Row(const char* measure, const std::string& value) {
  std::printf("terminal\t%s\t%s\n", measure, value.c_str());
}

}  // namespace

int main() {
  e2e::PtySession session;
  if (!session.Start({TOOLKIT_DEMO_BINARY}, Options()) || !FrameShown(session)) {
    std::fprintf(stderr, "toolkit demo did not show its windows\n");
    return 1;
  }
  const std::size_t first = BytesUntilQuiet(session, 0);
  session.Send("x");
  session.WaitFor([&] { return session.Cell(21, 10).glyph == U'x'; });
  const std::size_t typed = BytesUntilQuiet(session, first);
  session.Signal(SIGWINCH);
  const std::size_t repaint = BytesUntilQuiet(session, first + typed);
  session.Send("\r");
  session.WaitExit();

  const double demo_ms = TimeToFirstFrame(TOOLKIT_DEMO_BINARY, FrameShown);
  const double ncurses_ms = TimeToFirstFrame(NCURSES_ONE_LINE_BINARY, [](e2e::PtySession& s) {
    return s.WaitForText("ncurses is ready");
  });

  char buffer[64];
  Row("first frame, 80x25 (bytes)", std::to_string(first));
  Row("update after one typed character (bytes)", std::to_string(typed));
  Row("full repaint of the same screen (bytes)", std::to_string(repaint));
  std::snprintf(buffer, sizeof buffer, "%.1f", demo_ms);
  Row("time to first frame, toolkit demo (ms, median)", buffer);
  std::snprintf(buffer, sizeof buffer, "%.1f", ncurses_ms);
  Row("time to first frame, bare ncurses one line (ms, median)", buffer);
  return demo_ms < 0 || ncurses_ms < 0 ? 1 : 0;
}
