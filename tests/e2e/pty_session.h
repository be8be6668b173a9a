#pragma once
// A program run in a pseudo-terminal whose output drives a real terminal emulator (libvterm),
// for end-to-end tests and benchmarks of what a user would see.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  std::uint32_t Value() const { return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b; }
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ScreenColor {
  bool is_default = true;  // the emulator's own default colour (no SGR colour set)
  int index = -1;          // palette index when the program chose one (0-255), else -1
  Rgb rgb;  // how it looks: xterm's palette for 16-255, the emulator's own for the rest
};

struct ScreenCell {
  char32_t glyph = U' ';
  ScreenColor fg, bg;
  bool bold = false, underline = false, reverse = false, blink = false;
};

struct PtyOptions {
  int columns = 80;  // the emulator's size, and the size the pty reports unless set below
  int rows = 25;
  int reported_columns = 0;  // the size the pty reports to the program, when not the above
  int reported_rows = 0;
  // The program's whole environment.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  // What the emulator shows before the program starts (written as output of an earlier
  // command: "\r\n" ends a line).
  std::string before;
};

struct ExitStatus {
  bool ended = false;  // false: still running at the deadline
  bool signalled = false;
  int code = -1;  // exit code, or the signal number when signalled
};

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts argv[0] (a path) as the session leader of a new pseudo-terminal, which is its
  // controlling terminal. False when the terminal or the process cannot be made.
  bool Start(const std::vector<std::string>& argv, const PtyOptions& options = {});

  void Send(std::string_view bytes);
  // Feeds whatever the program writes during `duration` into the emulator.
  void Pump(std::chrono::milliseconds duration);
  // Pumps until `condition` holds (checked after every read) or `timeout` has passed.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = 5s);
  // Pumps until the program ends and its output is drained, at most `timeout`.
  ExitStatus WaitExit(std::chrono::milliseconds timeout = 5s);
  void Signal(int signal_number);
  // The size the pty reports from now on (the kernel sends SIGWINCH); the emulator keeps
  // its own, so anything drawn beyond a smaller size would show.
  void ResizePty(int columns, int rows);
  // Stops the terminal's output as ^S does (the program's writes wait) or lets it go on.
  void HoldOutput(bool hold);
  // Writes straight into the emulator, as if the terminal had been scribbled over.
  void Scribble(std::string_view bytes);
  // Holds back the emulator's answers to the program's queries (a terminal slow to answer, or
  // one that answers nothing), or sends those held and lets the rest go as they come.
  void HoldReplies(bool hold);
  // Once the program has ended: what a shell started after it would read from the terminal
  // (the input typed and never read), read as it stands, without waiting.
  std::string LeftInput();

  // 1-based column and row.
  ScreenCell Cell(int x, int y) const;
  std::string RowText(int y) const;  // UTF-8, trailing blanks dropped
  std::string ScreenText() const;    // every row, "\n" after each
  int CursorX() const;               // 1-based
  int CursorY() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool AltScreen() const { return alt_screen_; }
  int MouseMode() const { return mouse_mode_; }  // VTERM_PROP_MOUSE_*: which reports it sends

  // Every byte the program wrote to the terminal, and the count since a mark.
  const std::string& Output() const { return output_; }
  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  const termios& InitialSettings() const { return initial_settings_; }
  pid_t Pid() const { return pid_; }

 private:
  bool ReadOnce(int timeout_ms);  // one poll and read; false when nothing came

 public:
  void OnTermProp(int prop, bool flag, int number);     // from the emulator's callback
  void OnReply(const char* bytes, std::size_t length);  // from the emulator's callback

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open so the settings stay readable after the program ends
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  termios initial_settings_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alt_screen_ = false;
  int mouse_mode_ = 0;
  bool hold_replies_ = false;
  std::string held_replies_;
};

// Compares the settings that matter to a shell after the program (modes and control keys).
bool SameSettings(const termios& a, const termios& b);

// A UTF-8 string of one code point.
std::string Utf8(char32_t code_point);

}  // namespace e2e
