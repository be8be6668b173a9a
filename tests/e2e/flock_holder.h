#pragma once
// `flock -x FILE sleep N &`, as a user starts it from a shell: another process holding the
// target's lock.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;

class FlockHolder {
 public:
  ~FlockHolder() { Stop(); }
  // Started, and holding the lock once it returns true.
  bool Start(const std::string& path, int seconds = 30) {
    const std::string duration = std::to_string(seconds);
    const char* argv[] = {"flock", "-x", path.c_str(), "sleep", duration.c_str(), nullptr};
    // A group of its own: sleep inherits the lock, and goes with flock.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        ::posix_spawnp(&pid_, "flock", nullptr, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Free(path)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // flock(1) killed (and reaped, as its shell would), its sleep keeping the lock.
  void KillFlockAlone() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    orphans_ = pid_;
    pid_ = -1;
  }
  // Lets the lock go: flock and its sleep end.
  void Stop() {
    if (orphans_ > 0) ::kill(-std::exchange(orphans_, -1), SIGTERM);
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }

  // Whether nobody holds a lock on path now.
  static bool Free(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  }

 private:
  pid_t pid_ = -1;
  pid_t orphans_ = -1;  // the group whose sleep still holds the lock after KillFlockAlone
};

}  // namespace e2e
