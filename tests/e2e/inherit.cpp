// Starts a program with what a careless or hostile parent may hand down: a signal mask,
// ignored signals, a file-size limit, a umask, a standard error whose reader went away, an
// interval timer running (SIGALRM after MS milliseconds, then every MS), a limit of N open
// files (the descriptors over 2 closed first), a limit on the address space.
//
//   inherit [--block SIG,...] [--ignore SIG,...] [--fsize BYTES] [--umask OCTAL]
//           [--broken-stderr] [--alarm MS] [--nofile N] [--as BYTES] -- PROGRAM [ARGUMENT...]
//
// Signals by name without SIG (INT,TERM,HUP,QUIT,TSTP,WINCH,PIPE,XFSZ). Ends with 126 when
// something cannot be set up, 127 when PROGRAM cannot be started.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int SignalNamed(const std::string& name) {
  static const struct {
    const char* name;
    int number;
  } kSignals[] = {{"INT", SIGINT},   {"TERM", SIGTERM}, {"HUP", SIGHUP},
                  {"QUIT", SIGQUIT}, {"TSTP", SIGTSTP}, {"WINCH", SIGWINCH},
                  {"PIPE", SIGPIPE}, {"XFSZ", SIGXFSZ}, {"CONT", SIGCONT}};
  for (const auto& s : kSignals) {
    if (name == s.name) return s.number;
  }
  std::fprintf(stderr, "inherit: unknown signal %s\n", name.c_str());
  std::exit(126);
}

// Calls act(number) for each signal of a comma-separated list.
template <typename Act>
void EachSignal(const char* list, Act act) {
  std::string rest = list;
  for (std::size_t at = 0; at <= rest.size();) {
    const std::size_t comma = std::min(rest.find(',', at), rest.size());
    act(SignalNamed(rest.substr(at, comma - at)));
    at = comma + 1;
  }
}

// Sets a resource's soft and hard limit to the decimal value.
bool SetLimit(int resource, const char* value) {
  const rlim_t amount = std::strtoull(value, nullptr, 10);
  const rlimit limit{amount, amount};
  return ::setrlimit(resource, &limit) == 0;
}

void BreakStandardError() {
  int ends[2];
  if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0) std::exit(126);
  ::close(ends[0]);  // nobody reads: a write gets SIGPIPE or EPIPE
  ::close(ends[1]);
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t blocked;
  sigemptyset(&blocked);
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (option == "--block") {
      EachSignal(value, [&](int s) { sigaddset(&blocked, s); });
      ++i;
    } else if (option == "--ignore") {
      EachSignal(value, [](int s) { ::signal(s, SIG_IGN); });
      ++i;
    } else if (option == "--fsize") {
      if (!SetLimit(RLIMIT_FSIZE, value)) return 126;
      ++i;
    } else if (option == "--nofile") {
      // The limit counts descriptor numbers: those the test runner left open would take them.
      ::close_range(3, ~0U, 0);
      if (!SetLimit(RLIMIT_NOFILE, value)) return 126;
      ++i;
    } else if (option == "--as") {
      if (!SetLimit(RLIMIT_AS, value)) return 126;
      ++i;
    } else if (option == "--umask") {
      ::umask(static_cast<mode_t>(std::strtoul(value, nullptr, 8)));
      ++i;
    } else if (option == "--alarm") {
      const long ms = std::strtol(value, nullptr, 10);
      const timeval every{ms / 1000, (ms % 1000) * 1000};
      const itimerval timer{every, every};
      if (::setitimer(ITIMER_REAL, &timer, nullptr) != 0) return 126;
      ++i;
    } else if (option == "--broken-stderr") {
      BreakStandardError();
    } else {
      std::fprintf(stderr, "inherit: unknown option %s\n", option.c_str());
      return 126;
    }
  }
  if (i + 1 >= argc) {
    std::fputs("usage: inherit [OPTION]... -- PROGRAM [ARGUMENT...]\n", stderr);
    return 126;
  }
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  ::execvp(argv[i + 1], argv + i + 1);
  return 127;
}
