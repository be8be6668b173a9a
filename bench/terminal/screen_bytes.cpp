/*
 * Measures how many bytes a tool writes to the terminal for its screens, and how many ncurses
 * writes to show the same ones. For each width, TypeIntoTool drives the tool key by key and
 * captures a Screen after each step. The first round's screens go to a file, which Replay has the
 * ncurses program draw in an equal terminal, waiting until the emulator matches each one. Byte
 * counts are differences in the length of the session's output, so both runs must be quiet before
 * a count is taken. Each round adds one entry to a Series per side, and PrintRows compares the
 * two.
 */
#include "terminal/screen_bytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/figures.h"
#include "e2e/colors_screen.h"
#include "e2e/pty_session.h"

namespace bench {
namespace {

using namespace std::chrono_literals;
// The row label and the closing note spell out 22 keys, so a change in length must be made there
// too.
constexpr char kTypedKeys[] = "0123456789abcdefABCDEF";
constexpr int kRounds = 3;
// Shared by BenchTerminal, Capture and the replay file's header, which must agree on the height.
constexpr int kRows = 25;

// What the terminal shows: every cell and the cursor.
struct Screen {
  // Counted from 1, as the session reports it; WriteScreens converts to ncurses' count from 0.
  int x = 0, y = 0;
  bool cursor_shown = false;
  std::vector<e2e::ScreenCell> cells;
};

// Cells are stored row after row, the order in which the replay program reads them and looks them
// up as y * columns + x.
Screen Capture(const e2e::PtySession& session, int columns) {
  Screen screen{session.CursorX(), session.CursorY(), session.CursorVisible(), {}};
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= columns; ++x) screen.cells.push_back(session.Cell(x, y));
  return screen;
}

bool SameColor(const e2e::ScreenColor& a, const e2e::ScreenColor& b) {
  return a.is_default == b.is_default && a.index == b.index;
}

// Alike as seen: the foreground of a blank shows only through underline or reverse.
bool Alike(const e2e::ScreenCell& a, const e2e::ScreenCell& b) {
  // Looking at one side is enough, since glyph, underline and reverse must be equal below anyway.
  // A plain space with foreground 1 thus matches one with the default foreground, but not when
  // both are underlined.
  const bool blank = a.glyph == U' ' && !a.underline && !a.reverse;
  return a.glyph == b.glyph && (blank || SameColor(a.fg, b.fg)) && SameColor(a.bg, b.bg) &&
         a.bold == b.bold && a.underline == b.underline && a.reverse == b.reverse &&
         a.blink == b.blink;
}

bool Alike(const Screen& a, const Screen& b) {
  if (a.cursor_shown != b.cursor_shown || a.cells.size() != b.cells.size()) return false;
  // A hidden cursor's position can't be seen, so it may differ.
  if (a.cursor_shown && (a.x != b.x || a.y != b.y)) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (!Alike(a.cells[i], b.cells[i])) return false;
  return true;
}

// The replay's input: the size, then per screen the cursor and every cell.
bool WriteScreens(const std::string& path, int columns, const std::vector<Screen>& screens) {
  std::ofstream out(path);
  out << columns << ' ' << kRows << '\n';
  const auto color = [](const e2e::ScreenColor& c) { return c.is_default ? -1 : c.index; };
  for (const Screen& screen : screens) {
    out << screen.x - 1 << ' ' << screen.y - 1 << ' ' << screen.cursor_shown << '\n';
    for (const e2e::ScreenCell& cell : screen.cells) {
      // The bits ncurses_replay tests: a bold, reversed cell gives 1 | 8 = 9.
      const int attrs = cell.bold | cell.underline << 1 | cell.blink << 2 | cell.reverse << 3;
      // Only the code point is hexadecimal, so 'A' is written as 41. The switch back to decimal is
      // needed because std::hex stays in force on the stream.
      out << std::hex << static_cast<unsigned>(cell.glyph) << std::dec << ' ' << color(cell.fg)
          << ' ' << color(cell.bg) << ' ' << attrs << '\n';
    }
  }
  return static_cast<bool>(out);
}

// Reads what the program writes until it has been quiet for `quiet`.
void UntilQuiet(e2e::PtySession& session, std::chrono::milliseconds quiet) {
  // The loop ends at the first Pump that adds no output; new bytes start another wait of the full
  // length.
  std::size_t seen = 0;
  do {
    seen = session.Output().size();
    session.Pump(quiet);
  } while (session.Output().size() != seen);
}

// One run of either program. Only TypeIntoTool fills `screens`, which then holds one more entry
// than `keys`: the first screen comes before any key.
struct Typing {
  double first = 0;          // the bytes until the first screen shows
  std::vector<double> keys;  // each key's
  std::vector<Screen> screens;
  double Total() const {
    double sum = 0;
    for (const double bytes : keys) sum += bytes;
    return sum;
  }
};

// The tool: the first screen is up when the cursor shows in the first field; each key's frame
// is complete once the cursor moved on and the tool is quiet.
bool TypeIntoTool(const std::vector<std::string>& argv, int columns, Typing& typing) {
  e2e::PtySession session;
  if (!session.Start(argv, BenchTerminal(columns)) ||
      !session.WaitFor([&] { return e2e::FirstFrameShown(session); }, e2e::kStartTimeout)) {
    return false;
  }
  // Output that trails the first frame is counted here, or it would be charged to the first key.
  UntilQuiet(session, 100ms);
  typing.first = static_cast<double>(session.Output().size());
  typing.screens = {Capture(session, columns)};
  for (const char* key = kTypedKeys; *key != '\0'; ++key) {
    // Position and output length are taken before the key is sent, so they are the baseline for
    // both the wait and the count. A key that leaves the cursor where it was makes the wait fail.
    const int x = session.CursorX(), y = session.CursorY();
    const std::size_t from = session.Output().size();
    session.Send(std::string(1, *key));
    if (!session.WaitFor([&] {
          return session.CursorVisible() && (session.CursorX() != x || session.CursorY() != y);
        })) {
      return false;
    }
    UntilQuiet(session, 50ms);
    typing.keys.push_back(static_cast<double>(session.Output().size() - from));
    typing.screens.push_back(Capture(session, columns));
  }
  session.Send("\x1b");
  return session.WaitExit().ended;
}

// The replay: each screen is complete once the emulator shows it and ncurses is quiet.
bool Replay(const std::string& binary, const std::string& screens_file, int columns,
            const std::vector<Screen>& screens, Typing& typing) {
  e2e::PtySession session;
  const auto shows = [&](const Screen& screen) {
    // The whole screen is captured again at each check, so partly drawn states simply don't match
    // yet.
    return session.WaitFor([&] { return Alike(Capture(session, columns), screen); }, 5s);
  };
  if (!session.Start({binary, screens_file}, BenchTerminal(columns)) || !shows(screens[0]))
    return false;
  UntilQuiet(session, 100ms);
  typing.first = static_cast<double>(session.Output().size());
  for (std::size_t i = 1; i < screens.size(); ++i) {
    const std::size_t from = session.Output().size();
    session.Send("n");
    // If two screens in a row are alike, this can succeed before the key's output arrives; the
    // quiet wait that follows still gathers it.
    if (!shows(screens[i])) return false;
    UntilQuiet(session, 50ms);
    typing.keys.push_back(static_cast<double>(session.Output().size() - from));
  }
  // The replay waits for a key after its last screen too, and this one ends it.
  session.Send("n");
  return session.WaitExit().ended;
}

// One value per round in each list. Add needs at least one key in the run, for the division and
// for the largest element.
struct Series {
  std::vector<double> first, total, mean, worst;
  void Add(const Typing& typing) {
    first.push_back(typing.first);
    total.push_back(typing.Total());
    mean.push_back(typing.Total() / static_cast<double>(typing.keys.size()));
    worst.push_back(*std::max_element(typing.keys.begin(), typing.keys.end()));
  }
};

// The format serves twice: "%.0f B" with a median of 40 and a worst of 52 gives "40 B (52 B)".
std::string Bytes(const std::vector<double>& values, const char* format) {
  const Summary summary = Summarize(values);
  return Format(format, summary.median) +
         Format(std::string(" (").append(format).append(")").c_str(), summary.worst);
}

void PrintRows(int columns, const Series& ours, const Series& peer) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(kRows);
  const std::string label = "ncurses replay (mvadd_wch, refresh)";
  const Goal parity{1.0, "<= 1.00"};
  Print({"bytes, first frame, " + size, Bytes(ours.first, "%.0f B"), label,
         Bytes(peer.first, "%.0f B"), MedianRatio(ours.first, peer.first), parity, ""});
  Print({"bytes, the 22 typed keys in all, " + size, Bytes(ours.total, "%.0f B"), label,
         Bytes(peer.total, "%.0f B"), MedianRatio(ours.total, peer.total), parity, ""});
  // The per-key rows carry no goal; only the first frame and the total are held to parity.
  Print({"  per key: mean", Bytes(ours.mean, "%.1f B"), label, Bytes(peer.mean, "%.1f B"),
         MedianRatio(ours.mean, peer.mean), std::nullopt, ""});
  Print({"  per key: worst", Bytes(ours.worst, "%.0f B"), label, Bytes(peer.worst, "%.0f B"),
         MedianRatio(ours.worst, peer.worst), std::nullopt, ""});
}

}  // namespace

e2e::PtyOptions BenchTerminal(int columns) {
  e2e::PtyOptions options;
  options.columns = columns;
  options.rows = kRows;
  options.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  return options;
}

bool ScreenBytesRows(const std::vector<std::string>& tool_argv, const std::string& replay_binary) {
  for (const int columns : {80, 79}) {
    Series ours, peer;
    std::vector<Screen> screens;
    // A relative path: the file lands in the current folder, where the replay program also opens
    // it.
    const std::string screens_file = "screens-" + std::to_string(columns) + ".txt";
    for (int round = 0; round < kRounds; ++round) {
      Typing tool, replay;
      if (!TypeIntoTool(tool_argv, columns, tool)) {
        std::fprintf(stderr, "bench: the tool's screen did not come up or follow the keys\n");
        return false;
      }
      // The first round sets the reference. Later rounds must show the same screens, so that one
      // file serves every replay and the byte counts of all rounds are comparable.
      if (round == 0) {
        screens = tool.screens;
        if (!WriteScreens(screens_file, columns, screens)) return false;
      } else if (tool.screens.size() != screens.size() ||
                 !std::equal(screens.begin(), screens.end(), tool.screens.begin(),
                             [](const Screen& a, const Screen& b) { return Alike(a, b); })) {
        std::fprintf(stderr, "bench: the tool showed other screens in another round\n");
        return false;
      }
      if (!Replay(replay_binary, screens_file, columns, screens, replay)) {
        std::fprintf(stderr, "bench: ncurses_replay did not show the tool's screens\n");
        return false;
      }
      ours.Add(tool);
      peer.Add(replay);
    }
    PrintRows(columns, ours, peer);
  }
  Note(
      Format("screen bytes: median (largest) of %.0f rounds, each typing the 22 keys into the "
             "tool and then replaying the screens it showed through ncurses, both at "
             "TERM=xterm-256color in the e2e pty harness",
             kRounds));
  return true;
}

}  // namespace bench
