// A reader that stops reading (a pipe to a pager that waits, a FIFO nobody empties) holds a
// line or a listing only until Ctrl+C or an end: then the run ends at once, and the file keeps
// what was done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

// A FIFO whose reader is open but never reads, its buffer already full: the next write to it
// waits for room that never comes.
class FullFifo {
 public:
  explicit FullFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0 || writer < 0) return;
    const std::string filler(4096, 'f');
    while (::write(writer, filler.data(), filler.size()) > 0) {
    }
    ::close(writer);
    ok_ = true;
  }
  ~FullFifo() {
    if (reader_ >= 0) ::close(reader_);
  }
  FullFifo(const FullFifo&) = delete;
  FullFifo& operator=(const FullFifo&) = delete;
  bool Ok() const { return ok_; }

 private:
  int reader_ = -1;
  bool ok_ = false;
};

// A socket whose reader is open but never reads, its buffer already full; `Passed()` is the
// end the run gets (inherited, not closed on exec).
class FullSocket {
 public:
  FullSocket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    reader_ = ends[0];
    writer_ = ends[1];
    ::fcntl(reader_, F_SETFD, FD_CLOEXEC);
    const int flags = ::fcntl(writer_, F_GETFL);
    ::fcntl(writer_, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (::write(writer_, filler.data(), filler.size()) > 0) {
    }
    // The run finds the socket as a shell hands it down: blocking.
    ok_ = ::fcntl(writer_, F_SETFL, flags) == 0;
  }
  ~FullSocket() {
    for (const int fd : {reader_, writer_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  FullSocket(const FullSocket&) = delete;
  FullSocket& operator=(const FullSocket&) = delete;
  bool Ok() const { return ok_; }
  int Passed() const { return writer_; }

 private:
  int reader_ = -1;
  int writer_ = -1;
  bool ok_ = false;
};

struct StuckCase {
  const char* name;
  const char* redirection;  // the shell's, onto the FIFO
  bool set;                 // --set main=11, else --list
  const char* typed;        // what ends it: bytes typed, else the signal
  int signal_number;
  int exit_code;
  bool written;  // the target has main=11 at the end
};

class StuckReader : public ::testing::TestWithParam<StuckCase> {};

// `huepatch --list prog >fifo` and `huepatch --set main=11 prog 2>fifo`, the FIFO full: the
// run waits for room, and Ctrl+C or an end ends the wait at once. A --set run has written
// and synced the block by then: only its line is lost.
TEST_P(StuckReader, HoldsTheRunOnlyUntilCtrlC) {
  const StuckCase& c = GetParam();
  Target target;
  ASSERT_TRUE(target.Ok());
  FullFifo fifo(target.Sub("fifo"));
  ASSERT_TRUE(fifo.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = c.set ? std::vector<std::string>{"--set", "main=11", "prog"}
                            : std::vector<std::string>{"--list", "prog"};
  command.prefix = {"sh", "-c", std::string("exec \"$@\" ") + c.redirection, "sh"};
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(run.Session().WaitExit(0ms).ended) << "waits for room: " << run.Output();
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(EndWait(run, c.typed, c.signal_number));
  ASSERT_TRUE(run.WaitEnd(3s).ended) << "still waiting 3 s later";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms) << "the wait ends at once";
  EXPECT_FALSE(run.status.signalled);
  EXPECT_EQ(run.status.code, c.exit_code) << run.Output();
  EXPECT_EQ(run.Output().find("Cannot write"), std::string::npos) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == (c.written ? target.With(0, 0x11) : target.Original()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StuckReader,
    ::testing::Values(StuckCase{"ListTypedCtrlC", ">fifo", false, "\x03", 0, 255, false},
                      StuckCase{"ListSIGINT", ">fifo", false, nullptr, SIGINT, 255, false},
                      StuckCase{"ListSIGTERM", ">fifo", false, nullptr, SIGTERM, 143, false},
                      StuckCase{"SetLineTypedCtrlC", "2>fifo", true, "\x03", 0, 255, true},
                      StuckCase{"SetLineSIGINT", "2>fifo", true, nullptr, SIGINT, 255, true},
                      StuckCase{"SetLineSIGTERM", "2>fifo", true, nullptr, SIGTERM, 143, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same with standard error a socket that has stopped reading (a log collector that
// hangs): a socket cannot be opened again through /proc, yet after a Ctrl+C its line must
// not hold the run either.
TEST(StuckSocket, HoldsTheRunOnlyUntilCtrlC) {
  Target target;
  ASSERT_TRUE(target.Ok());
  FullSocket socket;
  ASSERT_TRUE(socket.Ok());
  Command command = Huepatch(target.Dir(), "prog");
  command.arguments = {"--set", "main=11", "prog"};
  command.prefix = {"sh", "-c", "exec \"$@\" 2>&" + std::to_string(socket.Passed()), "sh"};
  ProgramRun run;
  ASSERT_TRUE(run.Start(command));
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(run.Session().WaitExit(0ms).ended) << "waits for room: " << run.Output();
  const auto asked = std::chrono::steady_clock::now();
  run.Session().Send("\x03");
  ASSERT_TRUE(run.WaitEnd(3s).ended) << "still waiting 3 s later";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms) << "the wait ends at once";
  EXPECT_EQ(run.status.code, 255) << run.Output();
  EXPECT_TRUE(ReadFile(target.Path()) == target.With(0, 0x11)) << "written before the line";
}

}  // namespace
}  // namespace e2e
