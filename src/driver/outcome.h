#pragma once
#include <string>

namespace driver {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitBreak = 255;

// How the run, or one of its steps, ends: its line (empty for none), the reason under it in a
// user's words (empty for none), and the exit code.
struct Outcome {
  std::string line;
  std::string reason;
  int exit_code = kExitOk;
};

}  // namespace driver
