#pragma once
#include <chrono>
#include <deque>
#include <vector>

#include "host/unique_fd.h"
#include "term/event.h"
#include "term/key_decoder.h"

namespace host {

// The one source of a screen's events on a terminal: it owns the poll over the terminal's
// input and the wake pipe, and takes the flags the signal handlers set (break, resize,
// continue). Keys are decoded from the input; a lone ESC becomes Esc once the escape delay
// passes without another byte. The input fd stays the caller's (it is neither opened nor
// closed here) and may be blocking or not.
//
// Break: when the break flag is set as an event is asked for (or becomes set while waiting),
// one Break event comes first and the flag stays for the driver; a Ctrl+C typed on the
// screen is a Break key, which clears the flag.
class TerminalEvents final : public term::EventSource {
 public:
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  explicit TerminalEvents(int fd, std::chrono::milliseconds escape_delay = kEscapeDelay);
  ~TerminalEvents() override;
  TerminalEvents(const TerminalEvents&) = delete;
  TerminalEvents& operator=(const TerminalEvents&) = delete;

  // The decoder, to add the terminal's own key strings (KeyDecoder::AddSequence).
  term::KeyDecoder& Decoder() { return decoder_; }

  // Next event; End for ever once the input has ended or failed.
  term::Event NextEvent() override;

 private:
  void Wait();  // one poll round
  void DrainWake();
  void ReadInput();
  void Queue(std::vector<term::Key>& keys);
  term::Event Deliver(term::Event event);

  int fd_;
  std::chrono::milliseconds escape_delay_;
  term::KeyDecoder decoder_;
  std::deque<term::Event> queue_;
  std::vector<term::Key> scratch_;
  std::chrono::steady_clock::time_point deadline_{};
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  bool closed_ = false;
};

}  // namespace host
