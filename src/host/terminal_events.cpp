#include "host/terminal_events.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host/signals.h"

namespace host {

TerminalEvents::TerminalEvents(int fd, std::chrono::milliseconds escape_delay)
    : fd_(fd), escape_delay_(escape_delay), closed_(fd < 0) {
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

// Held bytes become keys on their own only when the delay has run out and nothing else has
// come: the poll always looks at the input first (with no wait once the delay is over), so
// bytes that arrived while the keys before them were handled complete the sequence. The
// signals that wake the poll write to the pipe; their flags are read by NextEvent.
void TerminalEvents::Wait() {
  int timeout = -1;
  if (decoder_.Pending()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_.Get(), POLLIN, 0}};
  const int r = poll(fds, wake_read_.Valid() ? 2 : 1, timeout);
  if (r < 0) {
    if (errno != EINTR && errno != EAGAIN) closed_ = true;
    return;
  }
  if (r == 0) {
    if (decoder_.Pending() && std::chrono::steady_clock::now() >= deadline_) {
      decoder_.Timeout(scratch_);
      Queue(scratch_);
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

void TerminalEvents::Queue(std::vector<term::Key>& keys) {
  for (const term::Key& key : keys) queue_.push_back(term::Event::OfKey(key));
  keys.clear();
}

void TerminalEvents::ReadInput() {
  std::uint8_t buf[256];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    closed_ = true;
  } else if (n == 0) {
    closed_ = true;
  } else {
    decoder_.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), scratch_);
    deadline_ = std::chrono::steady_clock::now() + escape_delay_;
  }
  // At the end of input whatever is held is all there will be.
  if (closed_) decoder_.Timeout(scratch_);
  Queue(scratch_);
}

}  // namespace host
