#include "host/terminal/terminal_events.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host/signals/signals.h"

namespace host {
namespace {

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

void TerminalEvents::TypedAhead(std::size_t count) {
  typed_ahead_end_ = consumed_ + count;
}

void TerminalEvents::AwaitReplies() {
  awaiting_replies_ = true;
  replies_deadline_ = Clock::now() + kReplyBound;
}

void TerminalEvents::SettleReplies(std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  while (awaiting_replies_ && !closed_) {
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
  if (awaiting_replies_) {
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
      Decoded(scratch_, held_typed_ahead_);
    }
    if (awaiting_replies_ && now >= replies_deadline_) RepliesDone();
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

// Each read stays on one side of the bounds of EntersWaiting and TypedAhead, so that what it
// gives is of one kind.
void TerminalEvents::ReadInput() {
  std::uint8_t buf[256];
  std::size_t want = sizeof buf;
  for (const std::size_t end : {enters_end_, typed_ahead_end_}) {
    if (consumed_ < end) want = std::min(want, end - consumed_);
  }
  const ssize_t n = read(fd_, buf, want);
  bool typed_ahead = false;
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    closed_ = true;
  } else if (n == 0) {
    closed_ = true;
  } else {
    const auto count = static_cast<std::size_t>(n);
    if (consumed_ < enters_end_)
      std::replace(buf, buf + count, std::uint8_t{0x0A}, std::uint8_t{0x0D});
    typed_ahead = consumed_ < typed_ahead_end_;
    consumed_ += count;
    decoder_.Feed(std::span<const std::uint8_t>(buf, count), scratch_);
    const bool lone_esc = decoder_.Held() == term::KeyDecoder::Holding::LoneEsc && !kitty_;
    deadline_ = Clock::now() + (lone_esc ? escape_delay_ : sequence_bound_);
  }
  // At the end of input whatever is held is all there will be.
  if (closed_) decoder_.Timeout(scratch_);
  Decoded(scratch_, typed_ahead);
}

// Queues what the decoder gave. An event begun in bytes typed ahead is typed ahead, even
// where its last bytes came later.
void TerminalEvents::Decoded(std::vector<term::Event>& events, bool typed_ahead) {
  for (term::Event& event : events) {
    event.typed_ahead = typed_ahead || held_typed_ahead_;
    held_typed_ahead_ = false;
    queue_.push_back(std::move(event));
  }
  events.clear();
  if (typed_ahead) held_typed_ahead_ = decoder_.Pending();
  if (!decoder_.Pending()) held_typed_ahead_ = false;
  TakeReplies();
}

void TerminalEvents::TakeReplies() {
  using Kind = term::TerminalReply::Kind;
  for (const term::TerminalReply& reply : decoder_.TakeReplies()) {
    if (reply.kind == Kind::KittyFlags) kitty_ = true;
    if (reply.kind == Kind::ModifyOtherKeys) modify_other_keys_ = true;
    // Terminals answer in order: DA1, asked last, comes after any other answer.
    if (reply.kind == Kind::PrimaryAttributes && awaiting_replies_) RepliesDone();
  }
}

void TerminalEvents::RepliesDone() {
  awaiting_replies_ = false;
  queue_.push_back(term::Event::OfKeyboard(kitty_ || modify_other_keys_));
}

}  // namespace host
