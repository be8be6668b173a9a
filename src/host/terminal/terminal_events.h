#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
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
// Break: when the break flag is set as an event is asked for (or becomes set while waiting),
// one Break event comes first and the flag stays for the driver; a Ctrl+C typed on the
// screen is a Break key, which clears the flag.
class TerminalEvents final : public term::EventSource {
 public:
  // Long enough for the bytes of one key over a slow remote link (a gap of 100 ms inside
  // an arrow key is taken as the arrow), short enough that Esc still feels immediate.
  static constexpr std::chrono::milliseconds kEscapeDelay{200};
  static constexpr std::chrono::milliseconds kSequenceBound{1000};
  // How long the terminal has to answer the queries before it counts as answering none.
  static constexpr std::chrono::milliseconds kReplyBound{1000};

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
  // The next `count` bytes were waiting when the screen had been written out: the events
  // from them are typed ahead (Event::typed_ahead), and so is an event begun among them.
  void TypedAhead(std::size_t count);
  // The run asked the terminal what its keys are (DA1 last). Once the DA1 answer comes, or
  // kReplyBound has passed, one Keyboard event tells whether Ctrl+Enter comes apart.
  void AwaitReplies();
  // The kitty keyboard protocol answered its query.
  bool KittyAnswered() const { return kitty_; }
  // Before the screen ends: reads on until the answers are in, at most `bound`, so that an
  // answer coming after the end does not land in the shell's input.
  void SettleReplies(std::chrono::milliseconds bound);

  // Next event; End for ever once the input has ended or failed.
  term::Event NextEvent() override;

 private:
  void Wait();  // one poll round
  int PollTimeout() const;
  void DrainWake();
  void ReadInput();
  void Decoded(std::vector<term::Event>& events, bool typed_ahead);
  void TakeReplies();
  void RepliesDone();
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
  std::size_t consumed_ = 0;         // bytes read so far
  std::size_t enters_end_ = 0;       // ^J is Enter before this byte
  std::size_t typed_ahead_end_ = 0;  // bytes before this one were typed ahead
  bool held_typed_ahead_ = false;    // the decoder holds bytes that were
  bool awaiting_replies_ = false;
  Clock::time_point replies_deadline_{};
  bool kitty_ = false;
  bool modify_other_keys_ = false;
};

}  // namespace host
