#include "host/terminal/terminal.h"

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/signals/signals.h"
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
// Pasted text comes between CSI 200~ and CSI 201~, so that it is never taken for keys.
TerminalMode BracketedPaste() {
  return {"\x1b[?2004h", "\x1b[?2004l"};
}
// How long an end waits for answers not in yet; a local terminal answers within a few ms.
constexpr std::chrono::milliseconds kRepliesAtEnd{300};
// Button presses (and releases, which the decoder drops) reported in the SGR form, so that a
// click on the chart or a field reaches the screen; motion reports another program left on
// are switched off. Every end switches all of them off (the crash path too: the undo is part
// of the precomputed restore). Terminals keep Shift+click for their own selection.
TerminalMode MouseReports() {
  return {"\x1b[?1002l\x1b[?1003l\x1b[?1000h\x1b[?1006h",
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
  Terminal* const raw = terminal.get();
  terminal->events_.SetAsk([raw](std::string_view query) { raw->Send(std::string(query)); });
  std::string why;
  if (!ReadTerminalSetup(terminal->tty_->Fd(), terminal->setup_, terminal->events_.Decoder(),
                         why)) {
    return {std::move(why), nullptr};
  }
  terminal->Start();
  return {{}, std::move(terminal)};
}

void Terminal::Start() {
  events_.AskAboutKeys(setup_.key_queries);
  color_ = setup_.caps.depth != term::ColorDepth::Mono;
  encoder_ = std::make_unique<term::FrameEncoder>(std::move(setup_.caps));
  encoder_->SetClip(setup_.columns, setup_.rows);
}

Terminal::~Terminal() {
  Release();
}

void Terminal::TakeOver() {
  Modes().SwitchRaw();
  events_.EntersWaiting(Modes().EntersWaiting());
  Modes().Switch(setup_.alternate_screen);
  Modes().Switch(setup_.line_drawing_set);
  // modifyOtherKeys only once the kitty protocol has not answered: kitty takes it for a
  // parse error.
  if (setup_.key_queries) Modes().Switch(KittyDisambiguate());
  Modes().Switch(MouseReports());
  Modes().Switch(BracketedPaste());
  Modes().Switch(setup_.hidden_cursor);
  encoder_->Invalidate();
  taken_ = true;
}

void Terminal::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  // A frame is never cut by a signal, except where the terminal stops taking it: the ending
  // signals then come in, and after a Break the rest of the frame is dropped.
  const SignalsHeld held;
  if (!WriteLettingSignalsIn(tty_->Fd(), bytes, held.Before(), &BreakPending)) {
    encoder_->Invalidate();
  }
}

// A key accepts only once the terminal has answered behind a whole frame: the first one, and
// the first after the terminal was given back (it showed the shell meanwhile). A repaint
// after a resize shows what was shown before, and asks nothing.
void Terminal::Show(const term::CellGrid& grid, const term::CursorState& cursor) {
  if (!taken_) {
    // The first frame goes out without the cursor, and the query right behind it; then the
    // cursor shows where keys go.
    TakeOver();
    term::CursorState hidden = cursor;
    hidden.shape = term::CursorShape::Hidden;
    Send(encoder_->Frame(grid, hidden));
    events_.FrameWritten();
  }
  Send(encoder_->Frame(grid, cursor));
  if (std::exchange(resumed_, false)) events_.FrameWritten();
}

void Terminal::FollowSize() {
  WindowSize(tty_->Fd(), setup_.columns, setup_.rows);
  encoder_->SetClip(setup_.columns, setup_.rows);
}

void Terminal::Release() {
  if (!taken_) return;
  // The answers to the queries are let in before the input is dropped: one that came after
  // the end would reach the shell as typed text.
  events_.SettleReplies(kRepliesAtEnd);
  Modes().UndoAll();
  taken_ = false;
}

void Terminal::Bell() {
  Send(setup_.bell);
}

term::Event Terminal::NextEvent() {
  term::Event event = events_.NextEvent();
  const auto kind = event.kind;
  // Once DA1 has fenced the kitty protocol's silence: never before an answer.
  if (kind == term::Event::Kind::Keyboard && event.answered && !events_.KittyAnswered() && taken_ &&
      !modify_other_keys_) {
    modify_other_keys_ = true;
    Modes().Switch(ModifyOtherKeys());
  }
  if (kind == term::Event::Kind::Resize) FollowSize();
  // What the terminal shows is no longer known: the next frame is a whole one.
  if (kind == term::Event::Kind::Resize || kind == term::Event::Kind::Resume) {
    encoder_->Invalidate();
  }
  if (kind == term::Event::Kind::Resume && taken_) resumed_ = true;
  return event;
}

}  // namespace host
