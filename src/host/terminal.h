#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/key_reader.h"
#include "host/terminal_modes.h"
#include "host/terminal_tty.h"
#include "host/terminfo.h"
#include "term/display.h"
#include "term/frame_encoder.h"
#include "term/key_source.h"

namespace host {

enum class TerminalStatus : std::uint8_t {
  Ok,
  NoTerminal,       // no controlling terminal (/dev/tty cannot be opened)
  NoTermType,       // TERM unset or empty
  UnknownTermType,  // no terminfo entry for TERM
  DumbTerminal,     // TERM=dumb, or a description without cursor addressing
};

class Terminal;

// What Terminal::Open gives: the terminal, or a status and one line naming the cause.
struct TerminalOpenResult {
  TerminalStatus status = TerminalStatus::Ok;
  std::string message;  // empty on success
  std::unique_ptr<Terminal> terminal;
};

// The controlling terminal as the display of the cell grid and the source of keys.
// Open draws nothing; the first Show takes the terminal over (raw input, alternate screen,
// key modes, mouse reporting off, cursor hidden) and Release, the destructor or any end of
// the run gives it back.
class Terminal final : public term::Display, public term::KeySource {
 public:
  // Takes over the controlling terminal opened at the start of the run (or opens /dev/tty
  // itself) and reads the terminal's description for TERM from the environment. On failure
  // the terminal is given back at once, as it was found.
  static TerminalOpenResult Open(std::unique_ptr<Tty> tty = nullptr);

  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int Columns() const override { return columns_; }
  int Rows() const override { return rows_; }
  bool Colour() const override { return depth_ != term::ColourDepth::Mono; }
  term::ColourDepth Depth() const { return depth_; }
  bool Utf8() const { return utf8_; }

  void Show(const term::CellGrid& grid, const term::CursorState& cursor) override;
  void Release() override;
  void Bell() override;

  // Waits for a key; repaints from the last grid when the terminal was resized or taken back
  // after a stop. A Ctrl+C pressed outside the screen comes first as one Break key.
  term::Key ReadKey() override;

 private:
  Terminal() = default;
  void TakeOver();
  void Repaint();
  void Send(const std::string& bytes);
  TerminalModes& Modes() { return tty_->Modes(); }

  std::unique_ptr<Tty> tty_;
  std::unique_ptr<TerminfoEntry> terminfo_;
  int columns_ = 80;
  int rows_ = 25;
  term::ColourDepth depth_ = term::ColourDepth::Mono;
  bool utf8_ = false;
  std::string bell_ = "\a";
  std::string enter_alternate_;
  std::string leave_alternate_;
  std::string enable_line_drawing_;  // enacs, where the frames use the line-drawing set
  std::string hide_cursor_;
  std::string show_cursor_;
  bool cursor_shapes_ = false;
  std::string reset_cursor_shape_;  // the terminal's own (Se), sent at the end
  std::unique_ptr<term::FrameEncoder> encoder_;
  bool taken_ = false;
  term::CellGrid last_grid_;
  term::CursorState last_cursor_;
  std::unique_ptr<KeyReader> reader_;
};

}  // namespace host
