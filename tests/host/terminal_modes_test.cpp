#include "host/terminal/terminal_modes.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "host/unique_fd.h"

namespace {

using namespace std::chrono_literals;

bool Same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The run's switches of a pseudo-terminal's settings, as the program's side sees them.
class TerminalModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keyboard_.Reset(master);
    tty_.Reset(slave);
    ASSERT_EQ(::tcgetattr(tty_.Get(), &found_), 0);
    ASSERT_NE(found_.c_lflag & ICANON, 0u) << "a fresh pty edits lines";
    ASSERT_NE(found_.c_iflag & ICRNL, 0u);
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(keyboard_.Get(), keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }
  // Whatever the program can read now.
  std::string Readable() {
    std::string got;
    pollfd fd{tty_.Get(), POLLIN, 0};
    while (::poll(&fd, 1, 100) > 0) {
      char buffer[64];
      const ssize_t n = ::read(tty_.Get(), buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios Now() const {
    termios now{};
    ::tcgetattr(tty_.Get(), &now);
    return now;
  }

  host::UniqueFd keyboard_, tty_;
  termios found_{};
};

// Keys typed ahead wait as they were typed, those typed before the switch included (nothing
// flushed); the raw mode that follows turns the signal keys off too, and the end gives back
// the settings as they were found, not the ones kept meanwhile.
TEST_F(TerminalModesTest, KeepsTypedKeysThenGoesRawThenGivesTheFoundSettingsBack) {
  host::TerminalModes modes(tty_.Get());
  Type("ab");                         // half a line in the line editor
  std::this_thread::sleep_for(50ms);  // in the line discipline by now
  ASSERT_TRUE(modes.KeepTypedKeys());
  const termios kept = Now();
  EXPECT_EQ(kept.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
  EXPECT_EQ(kept.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
  EXPECT_NE(kept.c_lflag & ISIG, 0u) << "Ctrl+C stays SIGINT";
  EXPECT_EQ(kept.c_oflag, found_.c_oflag) << "messages are written as before";
  Type("\r5\x13");  // Enter, a digit, ^S
  EXPECT_EQ(Readable(), "ab\r5\x13");
  EXPECT_FALSE(modes.KeepTypedKeys()) << "once";

  ASSERT_TRUE(modes.SwitchRaw());
  EXPECT_EQ(Now().c_lflag & ISIG, 0u);
  Type("\x03\r");
  EXPECT_EQ(Readable(), "\x03\r");

  modes.UndoAll();
  EXPECT_TRUE(Same(Now(), found_));
  EXPECT_FALSE(modes.Any());
}

// Giving back after the keys were kept (a run that ends before its screen) restores the
// settings found, as does the end of the object.
TEST_F(TerminalModesTest, EveryEndGivesBackTheSettingsOfTheStart) {
  {
    host::TerminalModes modes(tty_.Get());
    ASSERT_TRUE(modes.KeepTypedKeys());
    EXPECT_TRUE(modes.Any());
    modes.UndoAll();
    EXPECT_TRUE(Same(Now(), found_));
    ASSERT_TRUE(modes.KeepTypedKeys());
  }
  EXPECT_TRUE(Same(Now(), found_));
}

}  // namespace
