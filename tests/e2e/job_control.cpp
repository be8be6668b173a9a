// A shell's job control in miniature, so that tests can stop a program the way ^Z does.
// A pseudo-terminal's first process leads its session and its own process group has no
// parent in the session: the kernel drops stop signals for such an orphaned group. This one
// runs the program in a process group of its own as the terminal's foreground job.
//
//   job_control PROGRAM [ARGUMENT...]
//
// SIGUSR1 stops the job as ^Z would (SIGTSTP to its process group). When the job has
// stopped, the terminal is taken back and "[stopped]" is written on a line of its own.
// SIGUSR2 makes the job the foreground job again and continues it (as fg does). Ends with
// the job's exit code, or 128 + the number of the signal that ended it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

void Say(const char* line) {
  (void)!::write(STDOUT_FILENO, line, std::strlen(line));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: job_control PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  // Taken with sigwaitinfo; SIGTTOU held so that handing the terminal over works from the
  // background too.
  sigset_t taken, old;
  sigemptyset(&taken);
  for (const int s : {SIGUSR1, SIGUSR2, SIGCHLD, SIGTTOU}) sigaddset(&taken, s);
  ::sigprocmask(SIG_BLOCK, &taken, &old);

  const pid_t job = ::fork();
  if (job < 0) return 126;
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());  // before exec: the job never reads in the background
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);

  for (;;) {
    siginfo_t info{};
    if (::sigwaitinfo(&taken, &info) < 0) continue;
    switch (info.si_signo) {
      case SIGUSR1:
        ::kill(-job, SIGTSTP);
        break;
      case SIGUSR2:
        ::tcsetpgrp(STDIN_FILENO, job);
        ::kill(-job, SIGCONT);
        break;
      case SIGCHLD: {
        int status = 0;
        while (::waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
          if (WIFSTOPPED(status)) {
            ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
            Say("[stopped]\r\n");
          } else if (WIFEXITED(status)) {
            return WEXITSTATUS(status);
          } else if (WIFSIGNALED(status)) {
            return 128 + WTERMSIG(status);
          }
        }
        break;
      }
      default:
        break;
    }
  }
}
