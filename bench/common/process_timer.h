#pragma once
// Whole processes, timed from outside: from just before the spawn to just after the reap, so
// that the exec, the dynamic loader and the exit count for the tool and for every peer alike.
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Command {
  std::string label;              // as the table names it
  std::vector<std::string> argv;  // argv[0] is a path
};

struct ProcessRun {
  bool reaped = false;
  int exit_code = -1;  // 128 + the signal when it was killed
  double wall_ms = 0, user_ms = 0, system_ms = 0;
  long minor_faults = 0, major_faults = 0;
};

// The full path of a program found in PATH, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// Runs `command` in `dir` as the leader of a new session, so it has no controlling terminal;
// standard input is /dev/null and both outputs go to `output` (a path, truncated).
ProcessRun RunProcess(const Command& command, const std::string& dir,
                      const std::string& output = "/dev/null");

}  // namespace bench
