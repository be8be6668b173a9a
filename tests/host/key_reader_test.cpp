#include "host/key_reader.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "host/signals.h"
#include "host/unique_fd.h"

namespace {

using term::Key;
using term::KeyName;
using namespace std::chrono_literals;

class KeyReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    input_ = host::UniqueFd(fds[0]);
    typist_ = host::UniqueFd(fds[1]);
    host::InstallRunSignalHandlers();
    host::ClearBreak();
  }
  void TearDown() override { host::ClearBreak(); }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(typist_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  host::UniqueFd input_;   // the reader's end
  host::UniqueFd typist_;  // the terminal's end: what the test types
};

TEST_F(KeyReaderTest, LoneEscComesAfterTheDelay) {
  host::KeyReader reader(input_.Get(), 60ms);
  Type("a\x1b");
  EXPECT_EQ(reader.ReadKey(), Key::Character('a'));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reader.ReadKey(), Key::Character(0x1B));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 55ms);
  EXPECT_LT(waited, 2s);
}

TEST_F(KeyReaderTest, SequenceSplitAcrossWritesWithinTheDelayIsOneKey) {
  host::KeyReader reader(input_.Get(), 400ms);
  std::thread typist([&] {
    Type("\x1b");
    std::this_thread::sleep_for(20ms);
    Type("[1;5");
    std::this_thread::sleep_for(20ms);
    Type("D\x1b[A");
  });
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::CtrlLeft));
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Up));
  typist.join();
}

// The rest of a sequence that is already in the input when the delay runs out (the keys
// before it took that long to handle) completes it: the input is read before the clock.
TEST_F(KeyReaderTest, BytesThatArrivedBeforeTheDelayRanOutCompleteTheSequence) {
  host::KeyReader reader(input_.Get(), 1ms);
  Type("a\x1b");
  EXPECT_EQ(reader.ReadKey(), Key::Character('a'));  // the ESC is held from here
  Type("[A");
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Up));
  Type("b");
  EXPECT_EQ(reader.ReadKey(), Key::Character('b'));
}

TEST_F(KeyReaderTest, EndOfInputResolvesHeldBytesThenGivesClosed) {
  host::KeyReader reader(input_.Get(), 10s);  // only the end may complete the Esc
  Type("x\x1b");
  typist_.Reset();
  EXPECT_EQ(reader.ReadKey(), Key::Character('x'));
  EXPECT_EQ(reader.ReadKey(), Key::Character(0x1B));
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Closed));
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Closed));
}

TEST_F(KeyReaderTest, UnusableInputGivesClosed) {
  host::KeyReader none(-1);
  EXPECT_EQ(none.ReadKey(), Key::Named(KeyName::Closed));
  const int stale = dup(input_.Get());
  ASSERT_GE(stale, 0);
  close(stale);
  host::KeyReader closed(stale);  // poll reports the fd as invalid
  EXPECT_EQ(closed.ReadKey(), Key::Named(KeyName::Closed));
}

// A Ctrl+C pressed before the screen leaves one Break key and keeps the flag, so that the
// run still ends with "^C"; a Ctrl+C typed on the screen cancels the flag.
TEST_F(KeyReaderTest, PendingBreakLeavesOneKeyAndTypedBreakClearsTheFlag) {
  host::KeyReader reader(input_.Get());
  Type("a\x03");
  raise(SIGINT);
  ASSERT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Break));
  EXPECT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.ReadKey(), Key::Character('a'));
  EXPECT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Break));
  EXPECT_FALSE(host::BreakPending());
}

TEST_F(KeyReaderTest, BreakWhileWaitingEndsTheWait) {
  host::KeyReader reader(input_.Get());
  pthread_t self = pthread_self();
  std::thread interrupter([self] {
    std::this_thread::sleep_for(50ms);
    pthread_kill(self, SIGINT);
  });
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Break));
  EXPECT_TRUE(host::BreakPending());
  interrupter.join();
}

TEST_F(KeyReaderTest, WakeFdCallsTheHookWhichMayEndTheWait) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  host::UniqueFd wake_read(pipe_fds[0]), wake_write(pipe_fds[1]);
  host::KeyReader reader(input_.Get());
  int calls = 0;
  bool end = false;
  reader.SetWakeHook(wake_read.Get(), [&]() -> std::optional<Key> {
    ++calls;
    if (end) return Key::Named(KeyName::Closed);
    return std::nullopt;
  });

  std::thread resizer([&] {
    ASSERT_EQ(write(wake_write.Get(), "w", 1), 1);
    std::this_thread::sleep_for(50ms);
    Type("k");
  });
  EXPECT_EQ(reader.ReadKey(), Key::Character('k'));
  resizer.join();
  EXPECT_EQ(calls, 1);  // the wake byte was drained: one repaint

  end = true;
  ASSERT_EQ(write(wake_write.Get(), "w", 1), 1);
  EXPECT_EQ(reader.ReadKey(), Key::Named(KeyName::Closed));
  Type("z");  // the hook's Closed ended one wait, not the input
  EXPECT_EQ(reader.ReadKey(), Key::Character('z'));
}

}  // namespace
