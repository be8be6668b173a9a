#pragma once
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace testsupport {

// Runs body in a forked child and gives its exit code, or -1 if it crashed or had not ended
// within the timeout (it is killed then), so a call that hangs fails a test instead of
// stopping the suite.
inline int RunInChild(const std::function<int()>& body,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    const struct timespec pause { 0, 5'000'000 };
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ids of an unprivileged user for tests of refused access when running as root.
inline constexpr uid_t kNobody = 65534;

// In a child: gives up root for good; false if that is not possible.
inline bool BecomeNobody() {
  if (getuid() != 0) return true;  // already unprivileged
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

}  // namespace testsupport
