/*
 * Finds programs in PATH and runs a command as a child process, measuring its wall time, processor
 * time and page faults. The redirections are prepared before the clock starts, and the clock is
 * read again right after wait4 returns, which reaps the child and fills in its resource usage in
 * one call.
 */
#include "common/process_timer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace bench {
namespace {

// The same small environment for every program: a caller's locale or options file must not
// speed one of them up or slow it down.
char* const* Environment() {
  static char path[] = "PATH=/usr/local/bin:/usr/bin:/bin";
  static char lang[] = "LANG=C.UTF-8";
  // Static storage, because the returned pointers are used after this function has returned.
  static char* const env[] = {path, lang, nullptr};
  return env;
}

double Ms(const timeval& time) {
  return time.tv_sec * 1e3 + time.tv_usec / 1e3;
}

// The file actions and attributes of one spawn, released however it ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup(const std::string& dir, const std::string& output) {
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added: after this one, a relative output path is
    // resolved inside dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the opening of descriptor 1. Sharing that one open file gives both outputs a
    // single offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry stands for the current directory.
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return std::nullopt;
}

ProcessRun RunProcess(const Command& command, const std::string& dir, const std::string& output) {
  std::vector<char*> argv;
  // The pointers borrow the strings of command.argv, which must stay unchanged until the spawn.
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const SpawnSetup setup(dir, output);

  ProcessRun run;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), Environment()) !=
      0) {
    // The defaults tell the caller that nothing ran: reaped is false and exit_code is -1.
    return run;
  }
  int status = 0;
  rusage usage{};
  const bool reaped = wait4(pid, &status, 0, &usage) == pid;
  const auto end = Clock::now();
  if (!reaped) return run;
  run.reaped = true;
  // A process killed by signal 9 gives 128 + 9 = 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  run.user_ms = Ms(usage.ru_utime);
  run.system_ms = Ms(usage.ru_stime);
  run.minor_faults = usage.ru_minflt;
  run.major_faults = usage.ru_majflt;
  return run;
}

}  // namespace bench
