#include "host/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/signals.h"
#include "host/terminfo.h"
#include "host/write_all.h"
#include "term/dos_text.h"
#include "term/escape_keys.h"

namespace host {
namespace {

constexpr std::string_view kMouseOff = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
constexpr std::string_view kKeyModesOn = "\x1b[>4;1m\x1b[>1u";  // modifyOtherKeys, kitty push
constexpr std::string_view kKeyModesOff = "\x1b[<u\x1b[>4m";    // kitty pop, then xterm reset

bool LocaleIsUtf8() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

bool WindowSize(int fd, int& columns, int& rows) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

TerminalOpenResult Failure(TerminalStatus status, std::string message) {
  return TerminalOpenResult{status, std::move(message), nullptr};
}

}  // namespace

TerminalOpenResult Terminal::Open(std::unique_ptr<Tty> tty) {
  if (!tty) tty = Tty::Open();
  if (!tty) {
    return Failure(TerminalStatus::NoTerminal,
                   std::string("No controlling terminal: cannot open /dev/tty (") +
                       std::strerror(errno) + ")");
  }
  const char* env_term = std::getenv("TERM");
  const std::string term_name = env_term ? env_term : "";
  if (term_name.empty()) {
    return Failure(TerminalStatus::NoTermType, "Cannot drive the terminal: TERM is not set");
  }
  if (term_name == "dumb") {
    return Failure(TerminalStatus::DumbTerminal,
                   "Cannot drive the terminal: TERM=dumb cannot place the cursor");
  }

  std::unique_ptr<TerminfoEntry> entry;
  switch (TerminfoEntry::Setup(term_name, tty->Fd(), entry)) {
    case TerminfoEntry::Load::Ok:
      break;
    case TerminfoEntry::Load::Hardcopy:
      return Failure(TerminalStatus::DumbTerminal,
                     "Cannot drive the terminal: TERM=" + term::Printable(term_name) +
                         " is a hardcopy terminal");
    case TerminfoEntry::Load::NotFound:
      return Failure(
          TerminalStatus::UnknownTermType,
          "Cannot drive the terminal: no terminfo entry for TERM=" + term::Printable(term_name));
  }
  const std::optional<std::string> cup = entry->String("cup");
  if (!cup) {
    return Failure(TerminalStatus::DumbTerminal,
                   "Cannot drive the terminal: TERM=" + term::Printable(term_name) +
                       " has no cursor addressing");
  }

  std::unique_ptr<Terminal> terminal(new Terminal());
  const char* no_color = std::getenv("NO_COLOR");
  terminal->depth_ =
      term::DepthFor(entry->Number("colors"), no_color != nullptr && *no_color != '\0');
  terminal->utf8_ = LocaleIsUtf8();
  if (!WindowSize(tty->Fd(), terminal->columns_, terminal->rows_)) {
    const int width = entry->Number("cols");
    const int height = entry->Number("lines");
    terminal->columns_ = width > 0 ? width : 80;
    terminal->rows_ = height > 0 ? height : 24;
  }

  term::TerminalCaps caps;
  caps.depth = terminal->depth_;
  caps.utf8 = terminal->utf8_;
  caps.move = [format = *cup](int row, int column) {
    return TerminfoEntry::Fill(format, row, column);
  };
  caps.clear = entry->StringOr("clear", "\x1b[H\x1b[2J");
  caps.hide_cursor = entry->StringOr("civis", "");
  caps.show_cursor = entry->StringOr("cnorm", "");
  const auto acsc = entry->String("acsc");
  const auto smacs = entry->String("smacs");
  if (acsc && smacs) {
    caps.line_drawing = term::LineDrawingFromAcsc(acsc->c_str());
    caps.enter_line_drawing = *smacs;
    caps.exit_line_drawing = entry->StringOr("rmacs", "");
    // Where smacs only shifts to the second set (SO), enacs first makes that set the
    // line-drawing one; without it the boxes come out as the letters lqqk.
    if (!caps.utf8) terminal->enable_line_drawing_ = entry->StringOr("enacs", "");
  } else {
    caps.line_drawing = term::AsciiLineDrawing();
    caps.enter_line_drawing.clear();
    caps.exit_line_drawing.clear();
  }
  caps.cursor_shapes = entry->String("Ss").has_value();
  caps.last_cell_scrolls = entry->Flag("am") && !entry->Flag("xenl");
  terminal->bell_ = entry->StringOr("bel", "\a");
  // Without smcup the private mode 1049 is tried: emulators that claim an old type mostly
  // have it, and the rest ignore it.
  terminal->enter_alternate_ = entry->StringOr("smcup", "\x1b[?1049h");
  terminal->leave_alternate_ = entry->StringOr("rmcup", "\x1b[?1049l");
  terminal->show_cursor_ = caps.show_cursor;
  terminal->hide_cursor_ = caps.hide_cursor;
  terminal->cursor_shapes_ = caps.cursor_shapes;
  terminal->reset_cursor_shape_ = entry->StringOr("Se", "\x1b[0 q");

  terminal->reader_ = std::make_unique<KeyReader>(tty->Fd());
  for (const term::TerminfoKey& key : term::TerminfoKeys()) {
    if (const auto bytes = entry->String(key.capability))
      terminal->reader_->decoder().AddSequence(*bytes, key.key);
  }
  terminal->terminfo_ = std::move(entry);

  terminal->encoder_ = std::make_unique<term::FrameEncoder>(std::move(caps));
  terminal->tty_ = std::move(tty);
  Terminal* const self = terminal.get();
  terminal->reader_->SetWakeHook(self->Modes().WakeFd(), [self]() -> std::optional<term::Key> {
    if (self->Modes().TakeWake() && self->taken_) self->Repaint();
    return std::nullopt;
  });
  return TerminalOpenResult{TerminalStatus::Ok, "", std::move(terminal)};
}

Terminal::~Terminal() {
  Release();
}

void Terminal::TakeOver() {
  Modes().SwitchRaw();
  Modes().Switch(enter_alternate_, "\x1b[0m" + leave_alternate_);
  // enacs needs no undo: it only designates the second character set, which every frame
  // shifts out of again (rmacs) before it ends.
  Modes().Switch(enable_line_drawing_, "");
  Modes().Switch(std::string(kKeyModesOn), std::string(kKeyModesOff));
  Modes().Switch(std::string(kMouseOff), std::string(kMouseOff));
  Modes().Switch(hide_cursor_, (cursor_shapes_ ? reset_cursor_shape_ : "") + show_cursor_);
  encoder_->Invalidate();
  taken_ = true;
}

void Terminal::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  const SignalsHeld held;
  WriteAll(tty_->Fd(), bytes);
}

void Terminal::Show(const term::CellGrid& grid, const term::CursorState& cursor) {
  if (!taken_) TakeOver();
  last_grid_ = grid;
  last_cursor_ = cursor;
  if (Modes().TakeWake()) {
    Repaint();
    return;
  }
  Send(encoder_->Frame(grid, cursor));
}

void Terminal::Repaint() {
  int columns = columns_;
  int rows = rows_;
  WindowSize(tty_->Fd(), columns, rows);
  encoder_->SetClip(columns, rows);
  encoder_->Invalidate();
  Send(encoder_->Frame(last_grid_, last_cursor_));
}

void Terminal::Release() {
  if (!taken_) return;
  Modes().UndoAll();
  taken_ = false;
}

void Terminal::Bell() {
  Send(bell_);
}

term::Key Terminal::ReadKey() {
  return reader_->ReadKey();
}

}  // namespace host
