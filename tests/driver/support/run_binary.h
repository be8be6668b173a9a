#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int exit_code = -1;  // 128 + N when killed by signal N
  std::string out;     // standard output
  std::string err;     // standard error: the message lines without a controlling terminal
};

struct RunOptions {
  std::string cwd;         // empty: the test's own
  bool as_nobody = false;  // give up root for the unprivileged user before exec
  int timeout_ms = 10000;  // killed after this; the result then says 128 + SIGKILL
  std::string input;       // standard input (from a pipe); empty: /dev/null
};

// Runs the program in a new session, so it has no controlling terminal.
RunResult RunBinary(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace testsupport
