#include "host/command_line/look_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/files/file_calls.h"
#include "host/files/kernel_files.h"
#include "host/names/name_walk.h"
#include "host/signals/signals.h"
#include "host/unique_fd.h"

namespace host {
namespace {

// Waits until fd has bytes or its end to give; ECANCELED once a Ctrl+C or an end is asked.
// The signals are held between the check and the wait, which lets them in, so that none
// comes unseen in between.
int WaitReadable(int fd) {
  for (;;) {
    const SignalsHeld held;
    if (EndAsked()) return ECANCELED;
    pollfd in{fd, POLLIN, 0};
    const int ready = ::ppoll(&in, 1, nullptr, &held.Before());
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
  }
}

dos::LookText ReadAll(int fd) {
  dos::LookText look;
  char buffer[4096];
  for (;;) {
    if (int err = WaitReadable(fd)) return {{}, err, {}};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return {{}, errno, {}};
    if (n == 0) return look;
    look.text.append(buffer, static_cast<std::size_t>(n));
    if (look.text.size() > PosixLookSource::kMaxBytes) return {{}, EFBIG, {}};
  }
}

// EPERM with its reason for a look on one of the kernel's file systems; 0 for none.
int RefuseKernelPlace(int statfs_result, const struct statfs& fs, std::string& why) {
  if (statfs_result != 0) return errno;
  const char* place = KernelPlaceOf(fs);
  if (place == nullptr) return 0;
  why = std::string("The file is on ") + place + ", which holds the kernel's own state, not looks";
  return EPERM;
}

}  // namespace

dos::LookText PosixLookSource::Read(std::string_view name) {
  if (name == "-") {
    if (input_closed_) return {{}, EBADF, {}};
    // Standard input may be a kernel file the shell opened (`--load - </proc/self/environ`).
    dos::LookText refused;
    struct statfs fs {};
    refused.error = RefuseKernelPlace(::fstatfs(STDIN_FILENO, &fs), fs, refused.why);
    if (refused.error != 0) return refused;
    return ReadAll(STDIN_FILENO);
  }
  const std::string path(name);
  dos::LookText refused;
  // Another user's link in a folder others may write is not followed, here as for targets.
  // The walk asks only that: a pipe of the shell's <(...) is a link of the kernel's that only
  // the kernel can follow, so the open below still goes by the name.
  WalkedName walked;
  if (WalkName(path, walked, &refused.why) == EACCES && !refused.why.empty()) {
    refused.error = EACCES;
    return refused;
  }
  refused.why.clear();
  struct statfs fs {};
  // Asked of the file the name leads to before it is opened, and of the one opened: a pipe
  // of the shell's <(...) is named through /proc (/dev/fd/63) but is no file of it.
  if ((refused.error = RefuseKernelPlace(::statfs(path.c_str(), &fs), fs, refused.why))) {
    return refused;
  }
  UniqueFd fd;
  // Not blocking: a FIFO with no writer yet opens at once, and the wait is one Ctrl+C ends.
  if (int err = OpenRetrying(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0, fd)) {
    return {{}, err, {}};
  }
  if ((refused.error = RefuseKernelPlace(::fstatfs(fd.Get(), &fs), fs, refused.why))) {
    return refused;
  }
  return ReadAll(fd.Get());
}

}  // namespace host
