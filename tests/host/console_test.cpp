#include "host/console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/unique_fd.h"

namespace {

// What has reached the read end of a pipe so far.
std::string Drained(int fd) {
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

// Lines end in LF; while the screen is up they are held, in order, and written once it is
// down (at the next line, or at the end of the run).
TEST(ConsoleLines, HoldsLinesWhileTheScreenIsUp) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  const host::UniqueFd read_end(fds[0]), write_end(fds[1]);
  bool screen_up = false;
  {
    host::ConsoleLines lines([&] { return screen_up; }, write_end.Get());
    lines.WriteLine("before");
    EXPECT_EQ(Drained(read_end.Get()), "before\n");
    screen_up = true;
    lines.WriteLine("during one");
    lines.WriteLine("during two");
    EXPECT_EQ(Drained(read_end.Get()), "") << "nothing into the screen";
    screen_up = false;
    lines.WriteLine("after");
    EXPECT_EQ(Drained(read_end.Get()), "during one\nduring two\nafter\n");
    screen_up = true;
    lines.WriteLine("at the end");
  }
  EXPECT_EQ(Drained(read_end.Get()), "at the end\n") << "written when the run ends";
  host::ConsoleLines no_screen(nullptr, write_end.Get());
  no_screen.WriteLine("plain");
  EXPECT_EQ(Drained(read_end.Get()), "plain\n");
}

}  // namespace
