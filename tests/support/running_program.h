#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

// A program started from path (which must be an executable, e.g. a copy of /bin/sleep) and
// killed at the end. Start returns once the kernel runs it from that file, so that the file
// is busy (ETXTBSY) from then on.
class RunningProgram {
 public:
  RunningProgram() = default;
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Start(const std::string& path) {
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    std::error_code ignored;
    for (int i = 0; i < 400; ++i) {
      if (std::filesystem::read_symlink(exe, ignored) == path) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool StillRunning() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  // The file the program runs from, whatever has been renamed over its name since.
  std::string Image() const { return "/proc/" + std::to_string(pid_) + "/exe"; }

 private:
  pid_t pid_ = -1;
};

}  // namespace testsupport
