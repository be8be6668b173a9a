#include "host/terminal.h"

#include <cerrno>
#include <cstring>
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
  if (!ReadTerminalSetup(terminal->tty_->Fd(), terminal->setup_, terminal->events_.Decoder(),
                         why)) {
    return {std::move(why), nullptr};
  }
  terminal->Start();
  return {{}, std::move(terminal)};
}

void Terminal::Start() {
  colour_ = setup_.caps.depth != term::ColourDepth::Mono;
  encoder_ = std::make_unique<term::FrameEncoder>(std::move(setup_.caps));
  encoder_->SetClip(setup_.columns, setup_.rows);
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
  Send(encoder_->Frame(grid, cursor));
}

void Terminal::FollowSize() {
  WindowSize(tty_->Fd(), setup_.columns, setup_.rows);
  encoder_->SetClip(setup_.columns, setup_.rows);
}

void Terminal::Release() {
  if (!taken_) return;
  Modes().UndoAll();
  taken_ = false;
}

void Terminal::Bell() {
  Send(setup_.bell);
}

term::Event Terminal::NextEvent() {
  term::Event event = events_.NextEvent();
  const auto kind = event.kind;
  if (kind == term::Event::Kind::Resize) FollowSize();
  // What the terminal shows is no longer known: the next frame is a whole one.
  if (kind == term::Event::Kind::Resize || kind == term::Event::Kind::Resume) {
    encoder_->Invalidate();
  }
  return event;
}

}  // namespace host
