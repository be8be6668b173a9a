#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "term/key_decoder.h"
#include "term/key_source.h"

namespace host {

// Reads keys from a terminal's input fd: poll, read, decode, one key per ReadKey. A lone
// ESC becomes Esc once the escape delay passes without another byte. The fd stays the
// caller's (it is neither opened nor closed here) and may be blocking or not.
//
// Break: when the break flag is set as a key is asked for (or becomes set while waiting),
// one Break key comes first; handing out any Break key clears the flag.
class KeyReader final : public term::KeySource {
 public:
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  explicit KeyReader(int fd, std::chrono::milliseconds escape_delay = kEscapeDelay);

  // The decoder, to add the terminal's own key strings (KeyDecoder::AddSequence).
  term::KeyDecoder& Decoder() { return decoder_; }

  // Called while ReadKey waits, whenever poll is interrupted by a signal and whenever
  // `wake_fd` (a self-pipe a signal handler writes to; -1 for none) becomes readable; the
  // reader drains one read of `wake_fd` itself before the call. The hook may repaint; a
  // key it returns is handed out by ReadKey at once (Closed to end the screen on SIGTERM).
  using WakeHook = std::function<std::optional<term::Key>()>;
  void SetWakeHook(int wake_fd, WakeHook hook);

  // Next key; Closed for ever once the input has ended or failed.
  term::Key ReadKey() override;

 private:
  std::optional<term::Key> Wait();  // one poll round; a key from the hook, or none
  void ReadInput();
  term::Key Deliver(term::Key key);

  int fd_;
  std::chrono::milliseconds escape_delay_;
  term::KeyDecoder decoder_;
  std::deque<term::Key> queue_;
  std::vector<term::Key> scratch_;
  std::chrono::steady_clock::time_point deadline_{};
  int wake_fd_ = -1;
  WakeHook hook_;
  bool closed_ = false;
};

}  // namespace host
