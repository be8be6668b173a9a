#pragma once
// The real tool run as a user runs it: from a shell line in a directory of its own, on a
// target file made there, its colors screen read through the terminal emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "e2e/launch.h"
#include "e2e/pty_session.h"
#include "e2e/target.h"

namespace e2e {

// Screen positions of the colors screen's ten fields (column, row), in field order.
struct FieldPos {
  int x, y;
};
inline constexpr int kColourX = 24, kMonoX = 29;
inline constexpr FieldPos kFields[10] = {{kColourX, 6},  {kMonoX, 6}, {kColourX, 7},  {kMonoX, 7},
                                         {kColourX, 9},  {kMonoX, 9}, {kColourX, 10}, {kMonoX, 10},
                                         {kColourX, 11}, {kMonoX, 11}};

// The count characters from (x, y) on, as UTF-8.
inline std::string TextAt(const PtySession& session, int x, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Utf8(session.Cell(x + i, y).glyph);
  return text;
}

inline bool Near(Rgb rgb, std::uint32_t vga) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 0x10; };
  return close(rgb.r, static_cast<int>(vga >> 16)) &&
         close(rgb.g, static_cast<int>(vga >> 8 & 0xFF)) &&
         close(rgb.b, static_cast<int>(vga & 0xFF));
}

// The VGA hue of a PC colour number.
inline std::uint32_t Vga(unsigned colour) {
  static constexpr std::uint32_t kHues[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kHues[colour & 0xF];
}

// The cell shows the colours of a PC text attribute (blink aside).
inline ::testing::AssertionResult HasAttribute(const ScreenCell& cell, std::uint8_t attribute) {
  const std::uint32_t fg = Vga(attribute & 0xF), bg = Vga(attribute >> 4 & 0x7);
  if (Near(cell.fg.rgb, fg) && Near(cell.bg.rgb, bg)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hex << "fg " << cell.fg.rgb.Value() << " bg " << cell.bg.rgb.Value()
         << ", attribute " << unsigned{attribute} << " is fg " << fg << " bg " << bg;
}

// Under load and sanitizers the first frame can take a while.
inline constexpr auto kStartTimeout = 20s;

// The colors screen is up and waits for keys: the cursor on field 1's first digit.
inline bool WaitForColorsScreen(PtySession& session) {
  return session.WaitFor(
      [&] {
        return session.AltScreen() && session.CursorVisible() &&
               session.CursorX() == kFields[0].x && session.CursorY() == kFields[0].y &&
               session.ScreenText().find("Window Border") != std::string::npos;
      },
      kStartTimeout);
}

inline bool WaitForCursor(PtySession& session, FieldPos at, int offset = 0) {
  return session.WaitFor([&] {
    return session.CursorVisible() && session.CursorX() == at.x + offset &&
           session.CursorY() == at.y;
  });
}

// After the run the terminal is the shell's again: the alternate screen left, the key modes
// popped after they were pushed and not pushed again.
inline void ExpectTerminalGivenBack(const PtySession& session) {
  EXPECT_FALSE(session.AltScreen());
  EXPECT_TRUE(session.CursorVisible());
  const std::string& out = session.Output();
  const auto kitty_push = out.rfind("\x1b[>1u"), xterm_on = out.rfind("\x1b[>4;1m");
  const auto kitty_pop = out.rfind("\x1b[<u"), xterm_off = out.rfind("\x1b[>4m");
  ASSERT_NE(kitty_push, std::string::npos);
  ASSERT_NE(xterm_on, std::string::npos);
  ASSERT_NE(kitty_pop, std::string::npos);
  ASSERT_NE(xterm_off, std::string::npos);
  EXPECT_GT(kitty_pop, kitty_push);
  EXPECT_GT(xterm_off, xterm_on);
  const auto left_alternate = out.rfind("\x1b[?1049l");
  ASSERT_NE(left_alternate, std::string::npos);
  EXPECT_LT(kitty_pop, left_alternate) << "popped before leaving the alternate screen";
  EXPECT_TRUE(SameSettings(session.Settings(), session.InitialSettings()));
}

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// One run of the tool on target.exe in a fresh directory, called as `huepatch target`.
class ColorsRun : public ::testing::Test {
 protected:
  static constexpr const char* kName = "TARGET.EXE";

  void SetUp() override { ASSERT_TRUE(target_.Ok()); }

  // Starts the tool on the target as it stands and waits for the colors screen.
  void Start() {
    Launch();
    ASSERT_TRUE(WaitForColorsScreen(session_)) << session_.ScreenText();
  }

  // Starts the tool on the target as it stands.
  void Launch() { ASSERT_TRUE(Spawn(session_, launch_)); }

  // Waits for the end: the run ended, and the shell line stands above it as it was.
  ExitStatus WaitEnd() {
    const ExitStatus status = session_.WaitExit(kStartTimeout);
    EXPECT_TRUE(status.ended) << session_.ScreenText();
    EXPECT_EQ(session_.RowText(1), ShellLine(launch_));
    return status;
  }

  // Waits for an end by exit (no signal); the outcome line is the one under the shell line.
  ExitStatus End() {
    const ExitStatus status = WaitEnd();
    EXPECT_FALSE(status.signalled);
    return status;
  }

  // Leaves with Esc: exit code 0, the target as it was, the terminal given back.
  void LeaveWithEsc() {
    session_.Send("\x1b");
    EXPECT_EQ(End().code, 0);
    EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
    ExpectTerminalGivenBack(session_);
  }

  Target target_{TargetKind::Plain, Layout(), "target.exe"};
  Command launch_ = Huepatch(target_.Dir(), "target");
  PtySession session_;
};

}  // namespace e2e
