#pragma once
// The most of a file's pages that a process has mapped at any one moment. Mapped pages only
// go away when a thread unmaps or remaps them, advises them away or exits, so the process
// runs under ptrace and every thread stops at each of those system calls: reading the
// mapped pages there (from /proc/PID/smaps, which walks the page tables) finds the peak
// itself, not a sample that may fall beside it.
#include <string>
#include <vector>

namespace bench {

struct MappedPeak {
  bool traced = false;  // false: ptrace refused, or the program did not run
  long kib = 0;         // the peak of the file's resident mapped pages
  long stops = 0;       // the stops it was read at
  int exit_code = -1;
  std::string output;  // what the program wrote (both outputs)
};

// Runs argv (argv[0] a path) in `dir` without a controlling terminal and returns the peak
// of `file`'s pages (an absolute path, as /proc shows it) in its mappings.
MappedPeak TraceMappedPeak(const std::vector<std::string>& argv, const std::string& dir,
                           const std::string& file);

}  // namespace bench
