/*
 * Runs a program in a child process and returns its output, error text and exit code. Pipes carry
 * the three streams, and the parent polls both outputs together so that neither can fill up and
 * stall the child. A deadline bounds that polling, after which the child is killed, leftover
 * output is collected and the child is reaped.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/child_process.h"

namespace testsupport {
namespace {

void Drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

RunResult RunBinary(const std::vector<std::string>& argv, const RunOptions& options) {
  int out[2], err[2], in[2] = {-1, -1};
  // Close-on-exec drops the original descriptors at execv, while the dup2 copies stay open.
  // Otherwise the program would hold its own input's write end and wait forever for end of file.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  // Small inputs only: the whole of it goes into the pipe before the program reads.
  if (!options.input.empty() && pipe2(in, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    dup2(in[0] >= 0 ? in[0] : open("/dev/null", O_RDONLY), STDIN_FILENO);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(120);
    if (options.as_nobody && !testsupport::BecomeNobody()) _exit(121);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads could not reach end of file.
  close(out[1]);
  close(err[1]);
  if (in[0] >= 0) {
    close(in[0]);
    if (write(in[1], options.input.data(), options.input.size()) < 0) {
      kill(pid, SIGKILL);
    }
    close(in[1]);
  }
  RunResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (pollfd& p : fds) {
      // A hangup may come without POLLIN; the read then returns 0 and closes the entry. Poll skips
      // negative descriptors.
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n > 0) {
        (p.fd == out[0] ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(p.fd);
        p.fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) {
      Drain(p.fd, p.fd == out[0] ? result.out : result.err);
      close(p.fd);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal maps to 128 plus its number, so SIGKILL (9) gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testsupport
