/*
 * Forks a child that asks to be traced, then steps it from one system call stop to the next. On
 * entry to a call that can take mapped pages away, the parent adds up the file's Rss figures in
 * smaps and keeps the largest sum. The child's output goes to a temporary file, which is read back
 * and removed after the run.
 */
#include "mapped_peak.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// The resident KiB of every mapping of `path` in process `pid`, or -1.
long MappedKiB(pid_t pid, const std::string& path) {
  FILE* smaps = std::fopen(("/proc/" + std::to_string(pid) + "/smaps").c_str(), "r");
  if (smaps == nullptr) return -1;
  long kib = 0;
  bool in_file = false;
  char line[PATH_MAX + 128];
  while (std::fgets(line, sizeof line, smaps) != nullptr) {
    const std::size_t length = std::strcspn(line, "\n");
    line[length] = '\0';
    unsigned long from = 0, to = 0;
    // Attribute lines do not match: "Anonymous:" yields the hex digit A but no dash after it. So
    // in_file holds from one header to the next, and the space required before the path rules out
    // a longer path with the same ending.
    if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2) {
      // A mapping's first line: addresses, mode, offset, device, inode, then the path.
      in_file = length > path.size() && line[length - path.size() - 1] == ' ' &&
                path == line + length - path.size();
    } else if (in_file && std::strncmp(line, "Rss:", 4) == 0) {
      // strtol skips the padding and stops at the unit, so "Rss:     132 kB" adds 132.
      kib += std::strtol(line + 4, nullptr, 10);
    }
  }
  std::fclose(smaps);
  return kib;
}

// mmap belongs here because a fixed-address mapping can replace an existing one.
bool MayDropPages(long call) {
  return call == SYS_munmap || call == SYS_mremap || call == SYS_madvise || call == SYS_mmap ||
         call == SYS_exit_group || call == SYS_exit;
}

// The traced child: a new session (no controlling terminal), stopped until traced.
[[noreturn]] void Child(const std::vector<std::string>& argv, const std::string& dir,
                        const std::string& output) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY);
  // Opened before the chdir below, so a relative path still means the file the parent created.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (setsid() < 0 || chdir(dir.c_str()) != 0 || in < 0 || out < 0 || dup2(in, 0) < 0 ||
      dup2(out, 1) < 0 || dup2(out, 2) < 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    // _exit leaves alone the stdio buffers copied by fork, which exit would print a second time.
    // The parent sees an exit instead of a stop and gives up.
    _exit(126);
  }
  // Holds the child here until the parent has set its trace options, before the program starts.
  raise(SIGSTOP);
  char path[] = "PATH=/usr/bin:/bin", lang[] = "LANG=C.UTF-8";
  char* env[] = {path, lang, nullptr};
  execve(args[0], args.data(), env);
  _exit(127);
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    std::fclose(in);
  }
  return text;
}

}  // namespace

MappedPeak TraceMappedPeak(const std::vector<std::string>& argv, const std::string& dir,
                           const std::string& file) {
  MappedPeak peak;
  std::string output = dir + "/trace-XXXXXX";
  const int made = mkstemp(output.data());
  if (made < 0) return peak;
  close(made);
  const pid_t pid = fork();
  if (pid < 0) return peak;
  if (pid == 0) Child(argv, dir, output);

  int status = 0;
  // TRACESYSGOOD marks system call stops with 0x80, TRACECLONE attaches new threads by itself, and
  // EXITKILL ends the child if this process dies.
  bool ok = waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) &&
            ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                   PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL) == 0;
  if (!ok) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    unlink(output.c_str());
    return peak;
  }
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  for (;;) {
    // __WALL also reports threads made by clone, which a plain wait can leave out.
    const pid_t thread = waitpid(-1, &status, __WALL);
    if (thread < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      // Another thread's end does not finish the trace; only the first process's status becomes
      // the exit code.
      if (thread != pid) continue;
      peak.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    int deliver = 0;
    const int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY && MayDropPages(static_cast<long>(info.entry.nr))) {
        // Read on entry, while the pages are still mapped. All threads share pid's mappings, and a
        // failed read of -1 cannot lower the peak.
        peak.kib = std::max(peak.kib, MappedKiB(pid, file));
        ++peak.stops;
      }
    } else if (signal != SIGTRAP && signal != SIGSTOP) {
      deliver = signal;  // the program's own signal, not one of the trace's stops
    }
    // Resumes only the thread that stopped; a deliver of 0 suppresses the signal.
    ptrace(PTRACE_SYSCALL, thread, nullptr, deliver);
  }
  peak.traced = peak.exit_code >= 0 && peak.stops > 0;
  peak.output = ReadAll(output);
  unlink(output.c_str());
  return peak;
}

}  // namespace bench
