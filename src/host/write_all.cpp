#include "host/write_all.h"

#include <limits.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {
namespace {

long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Writes as much as the fd takes now: the bytes left, or nullptr after a failure; `full`
// when it took nothing more for want of room.
const char* WriteSome(int fd, const char* p, const char* end, bool& full) {
  full = false;
  while (p != end) {
    const ssize_t n = ::write(fd, p, static_cast<std::size_t>(end - p));
    if (n > 0) {
      p += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      full = true;
      return p;
    }
    return nullptr;
  }
  return p;
}

// Writes all of bytes, calling wait() whenever the fd has no room; wait() false gives up.
template <typename Wait>
bool WriteWaiting(int fd, std::string_view bytes, Wait wait) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  for (;;) {
    bool full = false;
    p = WriteSome(fd, p, end, full);
    if (p == nullptr) return false;
    if (!full) return true;
    if (!wait()) return false;
  }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  return WriteWaiting(fd, bytes, [fd] {
    pollfd out{fd, POLLOUT, 0};
    ::poll(&out, 1, -1);
    return true;
  });
}

bool WriteWithin(int fd, std::string_view bytes, int patience_ms) {
  const long deadline = NowMs() + patience_ms;
  return WriteWaiting(fd, bytes, [fd, deadline] {
    const long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd out{fd, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left));
    return true;
  });
}

bool WriteBytewiseWithin(int fd, std::string_view bytes, int patience_ms) {
  const long deadline = NowMs() + patience_ms;
  for (std::size_t done = 0; done < bytes.size();) {
    const long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if ((out.revents & POLLOUT) == 0) return false;  // an error or hang-up: nobody reads
    const ssize_t n = ::write(fd, bytes.data() + done, 1);
    if (n == 1) ++done;
    if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
  }
  return true;
}

void WriteDroppingStuck(int fd, std::string_view bytes, int patience_ms) {
  if (WriteWithin(fd, bytes, patience_ms)) return;
  ::tcflush(fd, TCOFLUSH);
  WriteWithin(fd, bytes, 0);
}

bool WriteLettingSignalsIn(int fd, std::string_view bytes, const sigset_t& waiting_mask,
                           bool (*give_up)()) {
  return WriteWaiting(fd, bytes, [fd, &waiting_mask, give_up] {
    pollfd out{fd, POLLOUT, 0};
    return !(::ppoll(&out, 1, nullptr, &waiting_mask) < 0 && errno == EINTR && give_up());
  });
}

int WriteUntilGivenUp(int fd, std::string_view bytes, bool (*give_up)(), std::size_t& done) {
  constexpr int kRecheckMs = 100;
  done = 0;
  while (done < bytes.size()) {
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, kRecheckMs);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready <= 0) {
      if (give_up()) return ECANCELED;
      continue;
    }
    // Room was reported: a pipe takes PIPE_BUF bytes then without blocking.
    const std::size_t some = std::min<std::size_t>(bytes.size() - done, PIPE_BUF);
    const ssize_t n = ::write(fd, bytes.data() + done, some);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return n < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace host
