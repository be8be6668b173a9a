#pragma once
// The real tool run as a user runs it: from a shell line in a directory of its own, on target
// files made here, read through the terminal emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "colors/config_area.h"
#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace e2e {

using testsupport::Bytes;

// Screen positions of the colors screen's ten fields (column, row), in field order.
struct FieldPos {
  int x, y;
};
inline constexpr int kColourX = 24, kMonoX = 29;
inline constexpr FieldPos kFields[10] = {{kColourX, 6},  {kMonoX, 6}, {kColourX, 7},  {kMonoX, 7},
                                         {kColourX, 9},  {kMonoX, 9}, {kColourX, 10}, {kMonoX, 10},
                                         {kColourX, 11}, {kMonoX, 11}};

// The colour and mono bytes at block offsets 0, 1, 6, 7, 50 ... 55 a fixture starts with; the
// rest of its block counts up so that any misplaced write shows.
inline colors::ColorsBlock FixtureBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x80 + i);
  return block;
}

// The configuration area as a target holds it: the ID, then the block.
inline Bytes ConfigArea(const colors::ColorsBlock& block) {
  const std::string_view id = colors::OwnColorsBlockId();
  Bytes out(id.begin(), id.end());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Bytes that cannot hold the ID (no 'W').
inline Bytes Filler(std::size_t count) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 7 % 0x50);
  return out;
}

inline void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A target file: filler, the area, filler. The block starts at BlockOffset().
struct Fixture {
  static constexpr std::size_t kHead = 300, kTail = 150;
  static Bytes Make(const colors::ColorsBlock& block = FixtureBlock()) {
    Bytes bytes = Filler(kHead);
    Append(bytes, ConfigArea(block));
    Append(bytes, Filler(kTail));
    return bytes;
  }
  static std::size_t BlockOffset() { return kHead + colors::kIdLength; }
};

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

inline std::string ShellLine(std::string_view program, std::string_view argument) {
  return "$ " + std::string(program) + " " + std::string(argument);
}

// Starts `program argument` from dir (so that a relative name is taken there) after a shell
// line on the terminal.
inline bool StartIn(PtySession& session, const std::string& dir, const std::string& program,
                    const std::string& argument, PtyOptions options = {}) {
  options.before = ShellLine("huepatch", argument) + "\r\n";
  return session.Start(
      {"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", dir, program, argument}, options);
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

  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    target_ = dir_.Sub("target.exe");
  }

  // Writes the target, starts the tool and waits for the colors screen.
  void Start(const Bytes& target = Fixture::Make(), const PtyOptions& options = {}) {
    testsupport::WriteFile(target_, target);
    Launch(options);
    ASSERT_TRUE(WaitForColorsScreen(session_)) << session_.ScreenText();
  }

  // Starts the tool on the target as it stands.
  void Launch(const PtyOptions& options = {}) {
    ASSERT_TRUE(StartIn(session_, dir_.Path(), HUEPATCH_BINARY, "target", options));
  }

  // Waits for the end; the outcome line is the one under the shell line.
  ExitStatus End() {
    const ExitStatus status = session_.WaitExit(kStartTimeout);
    EXPECT_TRUE(status.ended);
    EXPECT_FALSE(status.signalled);
    EXPECT_EQ(session_.RowText(1), ShellLine("huepatch", "target"));
    return status;
  }

  testsupport::TempDir dir_;
  std::string target_;
  PtySession session_;
};

}  // namespace e2e
