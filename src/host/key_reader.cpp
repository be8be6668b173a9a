#include "host/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host/signals.h"

namespace host {

KeyReader::KeyReader(int fd, std::chrono::milliseconds escape_delay)
    : fd_(fd), escape_delay_(escape_delay), closed_(fd < 0) {}

void KeyReader::SetWakeHook(int wake_fd, WakeHook hook) {
  wake_fd_ = wake_fd;
  hook_ = std::move(hook);
}

// A Break typed on the screen cancels a Ctrl+C pressed earlier.
term::Key KeyReader::Deliver(term::Key key) {
  if (key.name == term::KeyName::Break) ClearBreak();
  return key;
}

term::Key KeyReader::ReadKey() {
  for (;;) {
    if (TakeBreakKey()) return term::Key::Named(term::KeyName::Break);
    if (!queue_.empty()) {
      term::Key key = queue_.front();
      queue_.pop_front();
      return Deliver(key);
    }
    if (closed_) return term::Key::Named(term::KeyName::Closed);
    if (std::optional<term::Key> key = Wait()) return Deliver(*key);
  }
}

// Held bytes become keys on their own only when the delay has run out and nothing else has
// come: the poll always looks at the input first (with no wait once the delay is over), so
// bytes that arrived while the keys before them were handled complete the sequence.
std::optional<term::Key> KeyReader::Wait() {
  int timeout = -1;
  if (decoder_.Pending()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const int r = poll(fds, wake_fd_ >= 0 ? 2 : 1, timeout);
  if (r < 0) {
    if (errno != EINTR && errno != EAGAIN) {
      closed_ = true;
      return std::nullopt;
    }
    return hook_ ? hook_() : std::nullopt;
  }
  if (r == 0) {
    if (decoder_.Pending() && std::chrono::steady_clock::now() >= deadline_) {
      decoder_.Timeout(scratch_);
      queue_.insert(queue_.end(), scratch_.begin(), scratch_.end());
      scratch_.clear();
    }
    return std::nullopt;
  }
  if (wake_fd_ >= 0 && (fds[1].revents & POLLIN) == 0 && fds[1].revents != 0) {
    wake_fd_ = -1;  // its writer is gone: stop watching rather than spin
  } else if (wake_fd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
    std::uint8_t drain[64];
    (void)!read(wake_fd_, drain, sizeof drain);
    if (hook_) {
      if (std::optional<term::Key> key = hook_()) return key;
    }
  }
  if ((fds[0].revents & POLLNVAL) != 0) {
    closed_ = true;
  } else if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    ReadInput();
  }
  return std::nullopt;
}

void KeyReader::ReadInput() {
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
  queue_.insert(queue_.end(), scratch_.begin(), scratch_.end());
  scratch_.clear();
}

}  // namespace host
