#include "host/terminal/terminal_events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host/signals/signals.h"

namespace host {
namespace {

// The primary attributes (DA1): every terminal answers it, after the queries before it.
constexpr std::string_view kPrimaryAttributes = "\x1b[c";
// The kitty keyboard protocol's flags.
constexpr std::string_view kKittyQuery = "\x1b[?u";
// xterm's modifyOtherKeys level (XTQMODKEYS).
constexpr std::string_view kModifyOtherKeysQuery = "\x1b[?4m";

int MillisecondsUntil(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

TerminalEvents::TerminalEvents(int fd, std::chrono::milliseconds escape_delay,
                               std::chrono::milliseconds sequence_bound)
    : fd_(fd), escape_delay_(escape_delay), sequence_bound_(sequence_bound), closed_(fd < 0) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_.Reset(pipe_fds[0]);
    wake_write_.Reset(pipe_fds[1]);
  }
  const SignalsHeld held;
  AttachWakePipe(wake_write_.Get());
}

TerminalEvents::~TerminalEvents() {
  const SignalsHeld held;
  AttachWakePipe(-1);
}

void TerminalEvents::EntersWaiting(std::size_t count) {
  enters_end_ = consumed_ + count;
}

// The bytes waiting now were sent before the query goes out: no answer to it is among them.
void TerminalEvents::FrameWritten() {
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  stale_end_ = consumed_ + static_cast<std::size_t>(waiting);
  older_ = asked_;
  shown_ = false;
  if (probe_ == Probe::None) {
    probe_ = key_queries_ ? Probe::Kitty : Probe::ModifyOtherKeys;
    replies_deadline_ = Clock::now() + kReplyBound;
    AskFenced(key_queries_ ? kKittyQuery : std::string_view(), true);
  } else {
    AskFenced({}, false);
  }
  shown_at_ = asked_;
}

void TerminalEvents::AskFenced(std::string_view query, bool keyboard) {
  std::string bytes(query);
  bytes += kPrimaryAttributes;
  ++asked_;
  if (keyboard) probe_at_ = asked_;
  if (ask_) ask_(bytes);
}

void TerminalEvents::SettleReplies(std::chrono::milliseconds bound) {
  settling_ = true;
  const Clock::time_point deadline = Clock::now() + bound;
  while (answered_ < asked_ && !closed_) {
    const int left = MillisecondsUntil(deadline);
    if (left <= 0) return;
    pollfd input{fd_, POLLIN, 0};
    const int r = poll(&input, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    ReadInput();
  }
}

// A Break typed on the screen cancels a Ctrl+C pressed earlier.
term::Event TerminalEvents::Deliver(term::Event event) {
  if (event.kind == term::Event::Kind::Key && event.key.name == term::KeyName::Break) ClearBreak();
  return event;
}

term::Event TerminalEvents::NextEvent() {
  for (;;) {
    if (TakeBreakKey()) return term::Event::Of(term::Event::Kind::Break);
    if (TakeResumed()) return term::Event::Of(term::Event::Kind::Resume);
    if (TakeResized()) return term::Event::Of(term::Event::Kind::Resize);
    if (!queue_.empty()) {
      term::Event event = std::move(queue_.front());
      queue_.pop_front();
      return Deliver(std::move(event));
    }
    if (closed_) return term::Event::Of(term::Event::Kind::End);
    Wait();
  }
}

int TerminalEvents::PollTimeout() const {
  int timeout = -1;
  if (decoder_.Pending()) timeout = MillisecondsUntil(deadline_);
  if (SilenceDue()) {
    const int replies = MillisecondsUntil(replies_deadline_);
    timeout = timeout < 0 ? replies : std::min(timeout, replies);
  }
  return timeout;
}

// Held bytes become keys on their own only when the delay has run out and nothing else has
// come: the poll always looks at the input first (with no wait once the delay is over), so
// bytes that arrived while the keys before them were handled complete the sequence. The
// signals that wake the poll write to the pipe; their flags are read by NextEvent.
void TerminalEvents::Wait() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_.Get(), POLLIN, 0}};
  const int r = poll(fds, wake_read_.Valid() ? 2 : 1, PollTimeout());
  if (r < 0) {
    if (errno != EINTR && errno != EAGAIN) closed_ = true;
    return;
  }
  if (r == 0) {
    const Clock::time_point now = Clock::now();
    if (decoder_.Pending() && now >= deadline_) {
      decoder_.Timeout(scratch_);
      Decoded(scratch_);
    }
    if (SilenceDue() && now >= replies_deadline_) {
      silence_told_ = true;
      queue_.push_back(term::Event::OfKeyboard(false, false));
    }
    return;
  }
  if ((fds[1].revents & POLLIN) != 0) DrainWake();
  if ((fds[0].revents & POLLNVAL) != 0) {
    closed_ = true;
  } else if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    ReadInput();
  }
}

void TerminalEvents::DrainWake() {
  std::uint8_t drain[64];
  while (::read(wake_read_.Get(), drain, sizeof drain) > 0) {
  }
}

// Each read stays on one side of the bound of EntersWaiting, so that what it gives is of one
// kind.
void TerminalEvents::ReadInput() {
  std::uint8_t buf[256];
  std::size_t want = sizeof buf;
  if (consumed_ < enters_end_) want = std::min(want, enters_end_ - consumed_);
  const ssize_t n = read(fd_, buf, want);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    closed_ = true;
  } else if (n == 0) {
    closed_ = true;
  } else {
    const auto count = static_cast<std::size_t>(n);
    if (consumed_ < enters_end_)
      std::replace(buf, buf + count, std::uint8_t{0x0A}, std::uint8_t{0x0D});
    consumed_ += count;
    decoder_.Feed(std::span<const std::uint8_t>(buf, count), scratch_);
    const bool lone_esc = decoder_.Held() == term::KeyDecoder::Holding::LoneEsc && !kitty_;
    deadline_ = Clock::now() + (lone_esc ? escape_delay_ : sequence_bound_);
  }
  // At the end of input whatever is held is all there will be.
  if (closed_) decoder_.Timeout(scratch_);
  Decoded(scratch_);
}

// Queues what the decoder gave, in order: the answers open the way for the keys after them.
void TerminalEvents::Decoded(std::vector<term::Event>& events) {
  for (term::Event& event : events) {
    if (event.kind == term::Event::Kind::Reply) {
      Answered(event.reply);
      continue;
    }
    event.typed_ahead = !shown_;
    queue_.push_back(std::move(event));
  }
  events.clear();
}

// An answer begun before the last frame's query went out can answer only the queries before
// it. Once one begun after it comes, every older query still open is closed: its answer was
// lost (a stop drops the input, and the shell may read what came while the run was stopped).
void TerminalEvents::Answered(const term::TerminalReply& reply) {
  using Kind = term::TerminalReply::Kind;
  const bool stale = reply.begins_at < stale_end_;
  if (!stale && answered_ < older_) CloseLost();
  const std::size_t open_to = stale ? older_ : asked_;  // the queries it can answer
  if (reply.kind == Kind::KittyFlags) {
    if (probe_ == Probe::Kitty && probe_at_ <= open_to) kitty_ = true;
    return;
  }
  if (reply.kind == Kind::ModifyOtherKeys) {
    if (probe_ == Probe::ModifyOtherKeys && probe_at_ <= open_to && key_queries_)
      modify_other_keys_ = true;
    return;
  }
  if (answered_ >= open_to) return;  // no query it can answer is open
  ++answered_;
  Fenced();
}

// Where the lost answers include the keyboard query's fence, nothing told what the terminal
// lacks: that query is asked anew (the modifyOtherKeys one only ever follows a fenced kitty
// silence).
void TerminalEvents::CloseLost() {
  const bool fence_lost = AwaitingKeyboard() && answered_ < probe_at_ && probe_at_ <= older_;
  answered_ = older_;
  if (fence_lost && !settling_) {
    const std::string_view keys = probe_ == Probe::Kitty ? kKittyQuery : kModifyOtherKeysQuery;
    AskFenced(key_queries_ ? keys : std::string_view(), true);
  }
  Fenced();
}

// What the count of DA1 answers has come to shows the frame, or fences the keyboard query.
void TerminalEvents::Fenced() {
  if (answered_ >= shown_at_) shown_ = true;
  if (answered_ >= probe_at_ && AwaitingKeyboard()) KeyboardFenced();
}

// DA1 has answered behind the keyboard query open: what did not answer before it is not there.
void TerminalEvents::KeyboardFenced() {
  if (probe_ == Probe::Kitty && !kitty_ && !settling_) {
    probe_ = Probe::ModifyOtherKeys;
    AskFenced(kModifyOtherKeysQuery, true);
    return;
  }
  probe_ = Probe::Done;
  queue_.push_back(term::Event::OfKeyboard(kitty_ || modify_other_keys_));
}

bool TerminalEvents::AwaitingKeyboard() const {
  return probe_ == Probe::Kitty || probe_ == Probe::ModifyOtherKeys;
}

// Silence is told once, and only where nothing at all has answered: a terminal that answered
// the first round is slow, not silent, and its Keyboard event follows the second.
bool TerminalEvents::SilenceDue() const {
  return AwaitingKeyboard() && answered_ == 0 && !silence_told_;
}

}  // namespace host
