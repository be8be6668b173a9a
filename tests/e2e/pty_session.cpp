#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline in the past gives 0, because poll would take a negative timeout as "wait for ever".
// The cast truncates, so 0.4 ms left also gives 0 and the caller's loop polls without waiting
// until the deadline is reached.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// VTermValue is a union, so at most one of the two values passed on means anything for a given
// prop; OnTermProp picks it by the property. Returning 1 tells libvterm the change was handled.
int OnProp(VTermProp prop, VTermValue* value, void* user) {
  static_cast<PtySession*>(user)->OnTermProp(prop, value->boolean != 0, value->number);
  return 1;
}

void OnEmulatorOutput(const char* bytes, std::size_t len, void* user) {
  static_cast<PtySession*>(user)->OnReply(bytes, len);
}

void WriteAll(int fd, const char* bytes, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, bytes, len);
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
}

const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// xterm's colours 16-255 (libvterm's own cube has other steps: 0x33 apart).
Rgb Xterm256(int index) {
  // The grey ramp runs from 8 at index 232 to 238 at index 255, in steps of 10.
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  auto level = [](int step) { return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
  // The cube is a base-6 number with red as its highest digit. Index 208 gives 192, whose digits
  // are 5, 2 and 0, and so the colour 255, 135, 0.
  const int cube = index - 16;
  return Rgb{level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

ScreenColor ColorOf(const VTermScreen* screen, VTermColor color, bool foreground) {
  ScreenColor out;
  out.is_default =
      foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
  // The default flags and the index have to be read before the conversion below, which turns this
  // local copy into plain RGB. A direct RGB colour leaves the index at -1 and so takes the
  // conversion too.
  if (VTERM_COLOR_IS_INDEXED(&color)) out.index = color.indexed.idx;
  if (out.index >= 16) {
    out.rgb = Xterm256(out.index);
    return out;
  }
  vterm_screen_convert_color_to_rgb(screen, &color);
  out.rgb = Rgb{color.rgb.red, color.rgb.green, color.rgb.blue};
  return out;
}

winsize Size(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return size;
}

}  // namespace

// Shifts bind tighter than the masks and the ORs here. U+2500 takes the three-byte branch: 0xE0 |
// 2, 0x80 | 0x14 and 0x80 | 0 give E2 94 80. The code point is not validated, so a surrogate is
// encoded like its neighbours.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool SameSettings(const termios& a, const termios& b) {
  // The line discipline and the separate speed fields are left out of the comparison.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtySession::~PtySession() {
  // Once WaitExit has collected the child its pid may belong to another process, so it must not be
  // signalled again. The test for a positive pid matters as well: kill with -1 addresses every
  // process the user may signal.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  // This frees the screen too, which belongs to the emulator, so screen_ needs no release of its
  // own.
  if (vterm_ != nullptr) vterm_free(vterm_);
}

bool PtySession::Start(const std::vector<std::string>& argv, const PtyOptions& options) {
  const winsize size =
      Size(options.reported_columns > 0 ? options.reported_columns : options.columns,
           options.reported_rows > 0 ? options.reported_rows : options.rows);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &initial_settings_);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, OnEmulatorOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
  vterm_input_write(vterm_, options.before.data(), options.before.size());

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& entry : options.env) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(::dup(slave_)) != 0) ::_exit(126);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtySession::OnTermProp(int prop, bool flag, int number) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      cursor_visible_ = flag;
      break;
    case VTERM_PROP_ALTSCREEN:
      alt_screen_ = flag;
      break;
    case VTERM_PROP_CURSORSHAPE:
      cursor_shape_ = number;
      break;
    case VTERM_PROP_MOUSE:
      mouse_mode_ = number;
      break;
    default:
      break;
  }
}

// Answers to the program's queries (device attributes, cursor position) go back to it.
void PtySession::OnReply(const char* bytes, std::size_t length) {
  if (hold_replies_) {
    held_replies_.append(bytes, length);
    return;
  }
  WriteAll(master_, bytes, length);
}

void PtySession::HoldReplies(bool hold) {
  hold_replies_ = hold;
  if (hold) return;
  WriteAll(master_, held_replies_.data(), held_replies_.size());
  held_replies_.clear();
}

// The terminal's settings are put back as they were found: only the read is the shell's.
std::string PtySession::LeftInput() {
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) return "(the terminal is gone)";
  termios now_raw = settings;
  now_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  now_raw.c_cc[VMIN] = 0;
  now_raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &now_raw);
  std::string left;
  char buffer[256];
  for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) {
    left.append(buffer, static_cast<std::size_t>(n));
  }
  ::tcsetattr(slave_, TCSANOW, &settings);
  return left;
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    // The master is non-blocking, so a full input queue shows up as EAGAIN. There is no deadline:
    // the loop goes on until the bytes are taken or another error drops the rest.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      Pump(1ms);  // the program is not reading yet: keep its output flowing meanwhile
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// False covers a timeout as well as a failed read. Since this process keeps slave_ open, the
// program's end brings no hang-up on the master, only silence, which is why WaitExit asks waitpid
// instead.
bool PtySession::ReadOnce(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  // A read may cut an escape sequence or a UTF-8 character in two; the emulator keeps its parsing
  // state between calls.
  vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
  return true;
}

void PtySession::Pump(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  // Reading comes first, so even a zero duration takes in what is waiting. Output that keeps
  // coming prolongs the loop beyond the deadline.
  while (ReadOnce(RemainingMs(deadline)) || Clock::now() < deadline) {
  }
}

bool PtySession::WaitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds with a zero
  // timeout, and the last read still counts.
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    // The 20 ms cap gets conditions that don't depend on output tested again while the program is
    // silent.
    ReadOnce(std::min(RemainingMs(deadline), 20));
  }
  return true;
}

bool PtySession::WaitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
  // Rows are joined by "\n" after their trailing blanks are dropped, so text that wraps onto the
  // next row is not found.
  return WaitFor([&] { return ScreenText().find(utf8) != std::string::npos; }, timeout);
}

ExitStatus PtySession::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reaped_) {
    // Polling for the exit alternates with reading, because a program blocked on a full terminal
    // could never end if nobody took its output.
    const pid_t done = ::waitpid(pid_, &wait_status_, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      break;
    }
    // The child stays unreaped on a timeout, so a later call can wait for it again.
    if (Clock::now() >= deadline) return ExitStatus{};
    ReadOnce(std::min(RemainingMs(deadline), 10));
  }
  while (ReadOnce(0)) {  // what it wrote last
  }
  ExitStatus status;
  status.ended = true;
  status.signalled = WIFSIGNALED(wait_status_);
  // A program ended by SIGKILL gives signalled with code 9; one that returned 3 gives code 3.
  status.code = status.signalled ? WTERMSIG(wait_status_) : WEXITSTATUS(wait_status_);
  return status;
}

void PtySession::Signal(int signal_number) {
  ::kill(pid_, signal_number);
}

void PtySession::ResizePty(int columns, int rows) {
  const winsize size = Size(columns, rows);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::HoldOutput(bool hold) {
  ::tcflow(slave_, hold ? TCOOFF : TCOON);
}

void PtySession::Scribble(std::string_view bytes) {
  // These bytes skip output_, which holds only what was read from the terminal.
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

ScreenCell PtySession::Cell(int x, int y) const {
  VTermScreenCell cell{};
  // Positions turn from 1-based to 0-based and swap order, as VTermPos has the row first: column 5
  // of row 2 becomes {1, 4}.
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  ScreenCell out;
  // An unwritten cell holds 0 and reads as a space. Only the first code point is kept, so
  // combining marks are dropped.
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.fg = ColorOf(screen_, cell.fg, true);
  out.bg = ColorOf(screen_, cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.underline = cell.attrs.underline != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.blink = cell.attrs.blink != 0;
  return out;
}

std::string PtySession::RowText(int y) const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int x = 1; x <= columns; ++x) text += Utf8(Cell(x, y).glyph);
  // Erased cells and written spaces count alike as blanks, and a row with nothing else gives an
  // empty string.
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string PtySession::ScreenText() const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int y = 1; y <= rows; ++y) text += RowText(y) + "\n";
  return text;
}

int PtySession::CursorX() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

int PtySession::CursorY() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

termios PtySession::Settings() const {
  termios now{};
  ::tcgetattr(slave_, &now);
  return now;
}

}  // namespace e2e
