#include "host/terminal/terminal_events.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "host/signals/signals.h"
#include "host/unique_fd.h"

namespace {

using term::Event;
using term::Key;
using term::KeyName;
using namespace std::chrono_literals;

Event Char(std::uint8_t c) {
  return Event::OfKey(Key::Character(c));
}
Event Named(KeyName name) {
  return Event::OfKey(Key::Named(name));
}
const Event kEnd = Event::Of(Event::Kind::End);
const Event kBreak = Event::Of(Event::Kind::Break);

class TerminalEventsTest : public ::testing::Test {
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

  // The terminal has answered behind a frame (DA1 to each query, no kitty protocol, no
  // modifyOtherKeys): keys typed from now on accept.
  void ShowFrame(host::TerminalEvents& reader) {
    reader.SetAsk([this](std::string_view) { Type("\x1b[?62c"); });
    reader.FrameWritten();
    ASSERT_EQ(reader.NextEvent(), Event::OfKeyboard(false));
    ASSERT_TRUE(reader.Shown());
  }

  host::UniqueFd input_;   // the reader's end
  host::UniqueFd typist_;  // the terminal's end: what the test types
};

TEST_F(TerminalEventsTest, LoneEscComesAfterTheDelay) {
  host::TerminalEvents reader(input_.Get(), 60ms);
  ShowFrame(reader);
  Type("a\x1b");
  EXPECT_EQ(reader.NextEvent(), Char('a'));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reader.NextEvent(), Char(0x1B));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 55ms);
  EXPECT_LT(waited, 2s);
}

TEST_F(TerminalEventsTest, SequenceSplitAcrossWritesWithinTheDelayIsOneKey) {
  host::TerminalEvents reader(input_.Get(), 400ms);
  ShowFrame(reader);
  std::thread typist([&] {
    Type("\x1b");
    std::this_thread::sleep_for(20ms);
    Type("[1;5");
    std::this_thread::sleep_for(20ms);
    Type("D\x1b[A");
  });
  EXPECT_EQ(reader.NextEvent(), Named(KeyName::CtrlLeft));
  EXPECT_EQ(reader.NextEvent(), Named(KeyName::Up));
  typist.join();
}

// The rest of a sequence that is already in the input when the delay runs out (the keys
// before it took that long to handle) completes it: the input is read before the clock.
TEST_F(TerminalEventsTest, BytesThatArrivedBeforeTheDelayRanOutCompleteTheSequence) {
  host::TerminalEvents reader(input_.Get(), 1ms);
  ShowFrame(reader);
  Type("a\x1b");
  EXPECT_EQ(reader.NextEvent(), Char('a'));  // the ESC is held from here
  Type("[A");
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(reader.NextEvent(), Named(KeyName::Up));
  Type("b");
  EXPECT_EQ(reader.NextEvent(), Char('b'));
}

TEST_F(TerminalEventsTest, EndOfInputResolvesHeldBytesThenGivesTheEnd) {
  host::TerminalEvents reader(input_.Get(), 10s);  // only the end may complete the Esc
  ShowFrame(reader);
  Type("x\x1b");
  typist_.Reset();
  EXPECT_EQ(reader.NextEvent(), Char('x'));
  EXPECT_EQ(reader.NextEvent(), Char(0x1B));
  EXPECT_EQ(reader.NextEvent(), kEnd);
  EXPECT_EQ(reader.NextEvent(), kEnd);
}

TEST_F(TerminalEventsTest, UnusableInputGivesTheEnd) {
  host::TerminalEvents none(-1);
  EXPECT_EQ(none.NextEvent(), kEnd);
  // Far above the fds in use, so that the source's own pipe cannot take the number again.
  const int stale = fcntl(input_.Get(), F_DUPFD_CLOEXEC, 900);
  ASSERT_GE(stale, 0);
  close(stale);
  host::TerminalEvents closed(stale);  // poll reports the fd as invalid
  EXPECT_EQ(closed.NextEvent(), kEnd);
}

// Keys typed before the terminal answered behind the first frame are typed ahead: those
// waiting before the frame, and those after it but before the answer. Of the bytes waiting
// before the terminal's modes were set, a ^J is Enter (the line discipline made it of one).
TEST_F(TerminalEventsTest, KeysBeforeTheAnswerBehindTheFrameAreTypedAheadAndAnEarlyCtrlJIsEnter) {
  host::TerminalEvents reader(input_.Get());
  std::string asked;
  reader.SetAsk([&](std::string_view query) { asked += query; });
  Type("\n4\n\x1b[");  // waiting before the modes: 2 bytes
  reader.EntersWaiting(2);
  reader.FrameWritten();
  EXPECT_EQ(asked, "\x1b[?u\x1b[c") << "the kitty query, fenced by DA1";
  Type("A\n\x1b[?62;22c\n");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character(0x0D), true));
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('4'), true));
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character(0x0A), true));
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Named(KeyName::Up), true)) << "begun ahead";
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character(0x0A), true)) << "before the answer";
  EXPECT_EQ(reader.NextEvent(), Char(0x0A)) << "after the answer";
  EXPECT_EQ(asked, "\x1b[?u\x1b[c\x1b[?4m\x1b[c") << "no kitty: modifyOtherKeys, fenced";
}

// What does not answer the run's own open query never opens the way: a DA1 answer that was
// waiting before the query went out (another program's), and one past the queries asked
// (forged, or doubled). A kitty answer after its fence is too late to count.
TEST_F(TerminalEventsTest, OnlyAnAnswerToAnOpenQueryShowsTheFrame) {
  host::TerminalEvents reader(input_.Get());
  std::string asked;
  reader.SetAsk([&](std::string_view query) { asked += query; });
  Type("\x1b[?1;2c");  // an earlier program's answer, still waiting
  std::this_thread::sleep_for(20ms);
  reader.FrameWritten();
  Type("1");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('1'), true)) << "a stale answer";
  Type("\x1b[?1;2c\x1b[?1u2");  // the answer; kitty's after it
  EXPECT_EQ(reader.NextEvent(), Char('2'));
  EXPECT_FALSE(reader.KittyAnswered()) << "an answer behind its fence";
  EXPECT_EQ(asked, "\x1b[?u\x1b[c\x1b[?4m\x1b[c");
  Type("\x1b[?1;2c");  // the modifyOtherKeys fence
  EXPECT_EQ(reader.NextEvent(), Event::OfKeyboard(false));
  // Taken again after a stop: nothing accepts until the answer behind the repaint, and a
  // DA1 answer no query asked for is none.
  reader.FrameWritten();
  Type("3\x1b[?1;2c4\x1b[?1;2c5");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('3'), true));
  EXPECT_EQ(reader.NextEvent(), Char('4'));
  EXPECT_EQ(reader.NextEvent(), Char('5'));
  reader.FrameWritten();
  Type("\x1b[?1;2c\x1b[?1;2c");
  std::this_thread::sleep_for(20ms);
  reader.FrameWritten();  // the second answer above was waiting: stale for this query
  Type("6");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('6'), true));
}

// An answer counts by where it began: one whose first bytes were waiting before the query
// went out is stale, however its bytes are read (cut across the query, or coming one by one).
TEST_F(TerminalEventsTest, AnAnswerBegunBeforeTheQueryIsStaleHoweverItsRestComes) {
  for (const std::string& before : {std::string("\x1b"), std::string("\x1b[?6")}) {
    SCOPED_TRACE(before.size());
    host::TerminalEvents reader(input_.Get());
    reader.SetAsk([](std::string_view) {});
    Type(before);  // another program's answer, its first bytes in before the query
    std::this_thread::sleep_for(20ms);
    reader.FrameWritten();
    std::thread rest([&] {
      for (const char c : std::string("\x1b[?62c").substr(before.size())) {
        Type(std::string(1, c));
        std::this_thread::sleep_for(30ms);
      }
      Type("1");
    });
    EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('1'), true)) << "a stale answer";
    rest.join();
    EXPECT_FALSE(reader.Shown());
    Type("\x1b[?62c\x1b[?62c2");  // the answers to the run's own queries
    EXPECT_EQ(reader.NextEvent(), Event::OfKeyboard(false));
    EXPECT_EQ(reader.NextEvent(), Char('2'));
  }
}

// A stop drops the input, and the shell may read what came while the run was stopped: an
// answer to a query sent before the stop can be lost. The answer behind the repaint still
// opens the way, and an answer to the older query that was waiting counts for that query.
TEST_F(TerminalEventsTest, AnAnswerLostToAStopNeverKeepsTheWayShut) {
  host::TerminalEvents reader(input_.Get());
  ShowFrame(reader);
  reader.SetAsk([](std::string_view) {});
  reader.FrameWritten();  // taken again: its answer is lost at the next stop
  reader.FrameWritten();  // and taken again
  Type("1\x1b[?62c2");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('1'), true));
  EXPECT_EQ(reader.NextEvent(), Char('2')) << "the answer behind the last repaint";

  reader.FrameWritten();  // its answer comes while the run is stopped, and waits
  Type("\x1b[?62c");
  std::this_thread::sleep_for(20ms);
  reader.FrameWritten();
  Type("3");
  EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('3'), true)) << "the older answer";
  Type("\x1b[?62c4\x1b[?62c5");
  EXPECT_EQ(reader.NextEvent(), Char('4'));
  EXPECT_EQ(reader.NextEvent(), Char('5')) << "a doubled answer closes nothing more";
}

// Where the answers to the keyboard query were lost to a stop, nothing fenced the kitty
// protocol's silence: the query is asked anew behind the repaint, never the modifyOtherKeys
// one (kitty takes that for a parse error).
TEST_F(TerminalEventsTest, AKeyboardQueryWhoseAnswersWereLostIsAskedAnew) {
  host::TerminalEvents reader(input_.Get());
  std::string asked;
  reader.SetAsk([&](std::string_view query) { asked += query; });
  reader.FrameWritten();  // its answers are lost at the stop
  reader.FrameWritten();  // taken again
  Type("\x1b[?62c1");
  EXPECT_EQ(reader.NextEvent(), Char('1')) << "the answer behind the repaint";
  EXPECT_EQ(asked, "\x1b[?u\x1b[c\x1b[c\x1b[?u\x1b[c");
  Type("\x1b[?1u\x1b[?62c");
  EXPECT_EQ(reader.NextEvent(), Event::OfKeyboard(true));
  EXPECT_TRUE(reader.KittyAnswered());

  // In a tmux pane only DA1 is ever asked, anew too.
  host::TerminalEvents in_tmux(input_.Get());
  asked.clear();
  in_tmux.SetAsk([&](std::string_view query) { asked += query; });
  in_tmux.AskAboutKeys(false);
  in_tmux.FrameWritten();
  in_tmux.FrameWritten();
  Type("\x1b[?62c1\x1b[?62c");
  EXPECT_EQ(in_tmux.NextEvent(), Char('1'));
  EXPECT_EQ(in_tmux.NextEvent(), Event::OfKeyboard(false));
  EXPECT_EQ(asked, "\x1b[c\x1b[c\x1b[c");
}

// A sequence begun is waited for past the escape delay, up to its own bound; a lone ESC only
// for the delay. Where the kitty protocol answered, Esc comes as CSI 27 u, and a lone ESC
// waits as a sequence would.
TEST_F(TerminalEventsTest, WaitsForASequenceLongerThanForALoneEsc) {
  host::TerminalEvents reader(input_.Get(), 40ms, 2s);
  ShowFrame(reader);
  std::thread typist([&] {
    Type("\x1b[");
    std::this_thread::sleep_for(300ms);  // far past the escape delay
    Type("B");
  });
  EXPECT_EQ(reader.NextEvent(), Named(KeyName::Down));
  typist.join();

  host::TerminalEvents kitty(input_.Get(), 40ms, 300ms);
  kitty.FrameWritten();
  Type("\x1b[?1u\x1b[?62c");
  EXPECT_EQ(kitty.NextEvent(), Event::OfKeyboard(true));
  EXPECT_TRUE(kitty.KittyAnswered());
  Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kitty.NextEvent(), Char(0x1B));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

// The answers to the key queries end in one Keyboard event: Ctrl+Enter comes apart where the
// kitty protocol or modifyOtherKeys answered, not where only DA1 did. The modifyOtherKeys
// query goes out only where DA1 fenced the kitty protocol's silence. Where nothing answers
// within the bound, a Keyboard event says so, and the keys stay typed ahead.
TEST_F(TerminalEventsTest, TheAnswersEndInOneKeyboardEvent) {
  const struct {
    const char* kitty_round;
    const char* modify_round;  // nullptr: not asked
    Event keyboard;
  } cases[] = {{"\x1b[?1u\x1b[?64;1c", nullptr, Event::OfKeyboard(true)},
               {"\x1b[?64;1c", "\x1b[>4;0m\x1b[?64;1c", Event::OfKeyboard(true)},
               {"\x1b[?64;1c", "\x1b[?64;1c", Event::OfKeyboard(false)},
               {"", nullptr, Event::OfKeyboard(false, false)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kitty_round);
    host::TerminalEvents reader(input_.Get());
    std::string asked;
    // The terminal answers the second round as it is asked.
    reader.SetAsk([&](std::string_view query) {
      asked += query;
      if (query.starts_with("\x1b[?4m") && c.modify_round != nullptr) Type(c.modify_round);
    });
    reader.FrameWritten();
    Type(c.kitty_round);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.NextEvent(), c.keyboard);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(asked, c.modify_round == nullptr ? "\x1b[?u\x1b[c" : "\x1b[?u\x1b[c\x1b[?4m\x1b[c");
    Type("k");
    EXPECT_EQ(reader.NextEvent(), Event::OfKey(Key::Character('k'), !c.keyboard.answered))
        << "one Keyboard event, then the keys";
  }
  // In a tmux pane only DA1 is asked, and its answer ends the round; a modifyOtherKeys answer
  // nobody asked for proves nothing.
  host::TerminalEvents reader(input_.Get());
  std::string asked;
  reader.SetAsk([&](std::string_view query) { asked += query; });
  reader.AskAboutKeys(false);
  reader.FrameWritten();
  Type("\x1b[>4;2m\x1b[?1;2c");
  EXPECT_EQ(reader.NextEvent(), Event::OfKeyboard(false));
  EXPECT_EQ(asked, "\x1b[c");
}

// A terminal that answered the first round is slow, not silent: where the second round's
// answer comes after the bound, its Keyboard event is the only one.
TEST_F(TerminalEventsTest, ATerminalThatAnsweredOnceIsNeverToldSilent) {
  host::TerminalEvents reader(input_.Get());
  reader.SetAsk([](std::string_view) {});
  reader.FrameWritten();
  Type("\x1b[?62c");
  std::thread late([&] {
    std::this_thread::sleep_for(host::TerminalEvents::kReplyBound + 300ms);
    Type("\x1b[?62c");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reader.NextEvent(), Event::OfKeyboard(false));
  EXPECT_GE(std::chrono::steady_clock::now() - start, host::TerminalEvents::kReplyBound);
  late.join();
  Type("k");
  EXPECT_EQ(reader.NextEvent(), Char('k')) << "the way was open after the first answer";
}

// A Ctrl+C pressed before the screen leaves one Break event and keeps the flag, so that the
// run still ends with "^C"; a Ctrl+C typed on the screen is a key and cancels the flag.
TEST_F(TerminalEventsTest, PendingBreakLeavesOneEventAndTypedBreakClearsTheFlag) {
  host::TerminalEvents reader(input_.Get());
  ShowFrame(reader);
  Type("a\x03");
  raise(SIGINT);
  ASSERT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.NextEvent(), kBreak);
  EXPECT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.NextEvent(), Char('a'));
  EXPECT_TRUE(host::BreakPending());
  EXPECT_EQ(reader.NextEvent(), Named(KeyName::Break));
  EXPECT_FALSE(host::BreakPending());
}

// The signals that concern the screen end a wait at once through the source's own pipe:
// each comes as one event, and the input is read on after them.
TEST_F(TerminalEventsTest, SignalsEndTheWaitAsOneEventEach) {
  struct TerminalHandlers {
    TerminalHandlers() { host::InstallTerminalSignalHandlers(); }
    ~TerminalHandlers() { host::RestoreTerminalSignalHandlers(); }
  } handlers;
  host::TerminalEvents reader(input_.Get());
  ShowFrame(reader);
  const pthread_t self = pthread_self();
  for (const auto& [signal_number, kind] :
       {std::pair{SIGINT, Event::Kind::Break}, std::pair{SIGWINCH, Event::Kind::Resize},
        std::pair{SIGCONT, Event::Kind::Resume}}) {
    std::thread signaller([self, signal = signal_number] {
      std::this_thread::sleep_for(50ms);
      pthread_kill(self, signal);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.NextEvent(), Event::Of(kind)) << signal_number;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    signaller.join();
  }
  Type("k");
  EXPECT_EQ(reader.NextEvent(), Char('k')) << "one event each, then the input";
}

}  // namespace
