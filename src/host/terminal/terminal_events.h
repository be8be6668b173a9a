#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "host/unique_fd.h"
#include "term/event.h"
#include "term/key_decoder.h"

namespace host {

// The one source of a screen's events on a terminal: it owns the poll over the terminal's
// input and the wake pipe, and takes the flags the signal handlers set (break, resize,
// continue). Events are decoded from the input. The input fd stays the caller's (it is
// neither opened nor closed here) and may be blocking or not.
//
// Waits: a lone ESC becomes Esc once the escape delay passes without another byte (where
// the kitty protocol answered, Esc comes as CSI 27 u and a lone ESC waits as a sequence
// does); a sequence, string or paste that has begun waits for its end up to the sequence
// bound after its last byte, and is then dropped.
//
// Trust: a key accepts only once the terminal has shown the screen. Terminals answer queries
// in order, so the answer to a DA1 query sent behind a whole frame means the frame was read;
// until it comes, every event is typed ahead (Event::typed_ahead). An answer counts only as
// the answer to a query of the run's that is still open, and never as the answer to a query
// that went out after its first byte was waiting (another program's late answer, however
// its bytes are cut); a kitty or modifyOtherKeys answer counts only before the DA1 answer
// that fences its query. Where the first answer after the last frame's query comes while
// older queries are open, their answers were lost (a stop drops the input): they are closed.
//
// Break: when the break flag is set as an event is asked for (or becomes set while waiting),
// one Break event comes first and the flag stays for the driver; a Ctrl+C typed on the
// screen is a Break key, which clears the flag.
class TerminalEvents final : public term::EventSource {
 public:
  // Long enough for the bytes of one key over a slow remote link (a gap of 100 ms inside
  // an arrow key is taken as the arrow), short enough that Esc still feels immediate.
  static constexpr std::chrono::milliseconds kEscapeDelay{200};
  static constexpr std::chrono::milliseconds kSequenceBound{1000};
  // How long the terminal has to answer the queries before the screen says that it does not.
  static constexpr std::chrono::milliseconds kReplyBound{1000};
  // Writes a query to the terminal.
  using Ask = std::function<void(std::string_view)>;

  explicit TerminalEvents(int fd, std::chrono::milliseconds escape_delay = kEscapeDelay,
                          std::chrono::milliseconds sequence_bound = kSequenceBound);
  ~TerminalEvents() override;
  TerminalEvents(const TerminalEvents&) = delete;
  TerminalEvents& operator=(const TerminalEvents&) = delete;

  // The decoder, to add the terminal's own key strings (KeyDecoder::AddSequence).
  term::KeyDecoder& Decoder() { return decoder_; }

  // The next `count` bytes were waiting before the terminal's modes were first set, where
  // the line discipline made an Enter of ^M into ^J: a ^J among them is Enter.
  void EntersWaiting(std::size_t count);
  // How queries reach the terminal (before the first frame is written).
  void SetAsk(Ask ask) { ask_ = std::move(ask); }
  // Whether the keyboard is asked about (else DA1 alone is asked, and the Keyboard event
  // follows its answer).
  void AskAboutKeys(bool ask) { key_queries_ = ask; }
  // A whole frame has just been written: asks for DA1 behind it, and events are typed ahead
  // until the answer. The first time, the keyboard is asked about too: the kitty protocol,
  // then, only once DA1 has fenced its silence, xterm's modifyOtherKeys (kitty takes that
  // query for a parse error). Once the keyboard is known one Keyboard event tells whether
  // Ctrl+Enter comes apart; where nothing at all has answered within kReplyBound, one
  // Keyboard event says so first (Event::answered false), and the real one follows if
  // answers come.
  void FrameWritten();
  // The kitty keyboard protocol answered its query.
  bool KittyAnswered() const { return kitty_; }
  // Whether the terminal has answered behind the last frame asked about.
  bool Shown() const { return shown_; }
  // Before the screen ends: asks nothing more and reads on until the open queries are
  // answered, at most `bound`, so that an answer coming after the end does not land in the
  // shell's input.
  void SettleReplies(std::chrono::milliseconds bound);

  // Next event; End for ever once the input has ended or failed.
  term::Event NextEvent() override;

 private:
  void Wait();  // one poll round
  int PollTimeout() const;
  void DrainWake();
  void ReadInput();
  void Decoded(std::vector<term::Event>& events);
  void Answered(const term::TerminalReply& reply);
  void CloseLost();
  void Fenced();
  void KeyboardFenced();
  void AskFenced(std::string_view query, bool keyboard);
  bool AwaitingKeyboard() const;
  bool SilenceDue() const;
  term::Event Deliver(term::Event event);

  using Clock = std::chrono::steady_clock;
  int fd_;
  std::chrono::milliseconds escape_delay_;
  std::chrono::milliseconds sequence_bound_;
  term::KeyDecoder decoder_;
  std::deque<term::Event> queue_;
  std::vector<term::Event> scratch_;
  Clock::time_point deadline_{};  // for what the decoder holds
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  bool closed_ = false;
  std::size_t consumed_ = 0;    // bytes read so far
  std::size_t enters_end_ = 0;  // ^J is Enter before this byte
  std::size_t stale_end_ = 0;   // bytes before this one were waiting before the last query

  // What the terminal has answered, counted in DA1 queries: every query ends in one.
  enum class Probe : std::uint8_t { None, Kitty, ModifyOtherKeys, Done };
  Ask ask_;
  std::size_t asked_ = 0;     // DA1 queries sent
  std::size_t answered_ = 0;  // and answered
  std::size_t older_ = 0;     // sent before the last frame's
  std::size_t shown_at_ = 0;  // the answer that shows the last frame asked about was read
  bool shown_ = false;
  Probe probe_ = Probe::None;
  std::size_t probe_at_ = 0;  // the answer that fences the keyboard query open
  bool key_queries_ = true;
  bool settling_ = false;
  bool silence_told_ = false;
  Clock::time_point replies_deadline_{};
  bool kitty_ = false;
  bool modify_other_keys_ = false;
};

}  // namespace host
