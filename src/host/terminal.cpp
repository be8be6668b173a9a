#include "host/terminal.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "host/signals.h"
#include "host/write_all.h"

namespace host {
namespace {

// Made where they are used, not as constants: a run that opens no screen runs no
// constructor for them at start-up.
// xterm's modifyOtherKeys: Ctrl+Enter and the other modified keys come apart from their
// plain forms.
TerminalMode ModifyOtherKeys() {
  return {"\x1b[>4;1m", "\x1b[>4m"};
}
// The kitty keyboard protocol's disambiguate flag, pushed and popped again.
TerminalMode KittyDisambiguate() {
  return {"\x1b[>1u", "\x1b[<u"};
}
// No mouse input is taken: reporting is off at the start and at the end.
TerminalMode NoMouseReports() {
  return {"\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l",
          "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l"};
}

}  // namespace

TerminalOpenResult Terminal::Open(std::unique_ptr<Tty> tty) {
  if (!tty) tty = Tty::Open();
  if (!tty) {
    return {
        std::string("No controlling terminal: cannot open /dev/tty (") + std::strerror(errno) + ")",
        nullptr};
  }
  std::unique_ptr<Terminal> terminal(new Terminal(std::move(tty)));
  std::string why;
  if (!ReadTerminalSetup(terminal->tty_->Fd(), terminal->setup_, terminal->reader_.Decoder(),
                         why)) {
    return {std::move(why), nullptr};
  }
  terminal->Start();
  return {{}, std::move(terminal)};
}

void Terminal::Start() {
  colour_ = setup_.caps.depth != term::ColourDepth::Mono;
  encoder_ = std::make_unique<term::FrameEncoder>(std::move(setup_.caps));
  reader_.SetWakeHook(Modes().WakeFd(), [this]() -> std::optional<term::Key> {
    if (Modes().TakeWake() && taken_) {
      // A new size goes to the screen, whose next frame repaints everything at once.
      if (FollowSize()) return term::Key::Named(term::KeyName::Resize);
      Repaint();
    }
    return TakeResize();
  });
}

Terminal::~Terminal() {
  Release();
}

void Terminal::TakeOver() {
  Modes().SwitchRaw();
  Modes().Switch(setup_.alternate_screen);
  Modes().Switch(setup_.line_drawing_set);
  Modes().Switch(ModifyOtherKeys());
  Modes().Switch(KittyDisambiguate());
  Modes().Switch(NoMouseReports());
  Modes().Switch(setup_.hidden_cursor);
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

bool Terminal::FollowSize() {
  int columns = setup_.columns;
  int rows = setup_.rows;
  WindowSize(tty_->Fd(), columns, rows);
  encoder_->SetClip(columns, rows);
  if (columns == setup_.columns && rows == setup_.rows) return false;
  setup_.columns = columns;
  setup_.rows = rows;
  encoder_->Invalidate();
  return true;
}

void Terminal::Repaint() {
  // Within a frame being shown: the screen hears of a new size at its next key.
  if (FollowSize()) resized_ = true;
  encoder_->Invalidate();
  Send(encoder_->Frame(last_grid_, last_cursor_));
}

void Terminal::Release() {
  if (!taken_) return;
  Modes().UndoAll();
  taken_ = false;
}

void Terminal::Bell() {
  Send(setup_.bell);
}

std::optional<term::Key> Terminal::TakeResize() {
  if (!std::exchange(resized_, false)) return std::nullopt;
  return term::Key::Named(term::KeyName::Resize);
}

term::Key Terminal::ReadKey() {
  if (std::optional<term::Key> resize = TakeResize()) return *resize;
  return reader_.ReadKey();
}

}  // namespace host
