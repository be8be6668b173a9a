#pragma once
#include <memory>
#include <string>

#include "host/terminal/terminal_events.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_setup.h"
#include "host/terminal/terminal_tty.h"
#include "term/display.h"
#include "term/event.h"
#include "term/frame_encoder.h"

namespace host {

class Terminal;

// What Terminal::Open gives: the terminal, or one line naming the cause.
struct TerminalOpenResult {
  std::string message;  // empty on success
  std::unique_ptr<Terminal> terminal;
};

// The controlling terminal as the display of the cell grid and the source of its events.
// Open draws nothing; the first Show takes the terminal over (raw input, alternate screen,
// key modes, mouse button reports, bracketed paste, cursor hidden), and behind its frame asks
// the terminal to answer (see TerminalEvents: keys accept only after that answer) and what
// its keys are; Release, the destructor or any end of the run gives it back. Where DA1 has
// answered and the kitty protocol did not, the screen's Keyboard event also switches
// modifyOtherKeys on.
class Terminal final : public term::Display, public term::EventSource {
 public:
  // Takes over the controlling terminal opened at the start of the run (or opens /dev/tty
  // itself) and reads the terminal's description for TERM from the environment. On failure
  // the terminal is given back at once, as it was found.
  static TerminalOpenResult Open(std::unique_ptr<Tty> tty = nullptr);

  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int Columns() const override { return setup_.columns; }
  int Rows() const override { return setup_.rows; }
  bool Color() const override { return color_; }
  // Whether the screen is on the terminal: from the first frame until it is released.
  bool ScreenUp() const { return taken_; }

  void Show(const term::CellGrid& grid, const term::CursorState& cursor) override;
  void Release() override;
  void Bell() override;

  // Waits for an event. After a resize the size is the new one, and after a resize or a
  // resume the next Show sends a whole frame. A Ctrl+C pressed outside the screen comes first
  // as one Break.
  term::Event NextEvent() override;

 private:
  explicit Terminal(std::unique_ptr<Tty> tty) : tty_(std::move(tty)), events_(tty_->Fd()) {}
  void Start();  // once the setup is read
  void TakeOver();
  void FollowSize();
  void Send(const std::string& bytes);
  TerminalModes& Modes() { return tty_->Modes(); }

  std::unique_ptr<Tty> tty_;
  TerminalSetup setup_;  // its caps go to the encoder
  bool color_ = false;
  std::unique_ptr<term::FrameEncoder> encoder_;
  TerminalEvents events_;
  bool taken_ = false;
  bool resumed_ = false;  // the next frame is the first since the terminal was taken again
  bool modify_other_keys_ = false;
};

}  // namespace host
