#pragma once
// The terminal emulator's cells read back as PC text attributes, and as golden screens: rows
// of text and rows of attribute letters, as tests/support/golden_screen.h gives them for a
// grid in-process, so that a screen compares as one string and a failure shows where.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "e2e/pty_session.h"
#include "support/golden_screen.h"

namespace e2e {

using testsupport::AttrLegend;

// The VGA hue of a PC colour number.
inline std::uint32_t Vga(unsigned color) {
  static constexpr std::uint32_t kHues[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kHues[color & 0xF];
}

// The hue is the VGA one, within the rounding of a 256-colour palette.
inline bool Near(Rgb rgb, std::uint32_t vga) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 0x10; };
  return close(rgb.r, static_cast<int>(vga >> 16)) &&
         close(rgb.g, static_cast<int>(vga >> 8 & 0xFF)) &&
         close(rgb.b, static_cast<int>(vga & 0xFF));
}

// The cell shows the colours of a PC text attribute (blink aside).
inline ::testing::AssertionResult HasAttribute(const ScreenCell& cell, std::uint8_t attribute) {
  const std::uint32_t fg = Vga(attribute & 0xF), bg = Vga(attribute >> 4 & 0x7);
  if (Near(cell.fg.rgb, fg) && Near(cell.bg.rgb, bg)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hex << "fg " << cell.fg.rgb.Value() << " bg " << cell.bg.rgb.Value()
         << ", attribute " << unsigned{attribute} << " is fg " << fg << " bg " << bg;
}

// The PC attribute whose colours a cell shows (blink aside), if any.
inline std::optional<std::uint8_t> AttributeOf(const ScreenCell& cell) {
  auto color = [](Rgb rgb, unsigned count) -> std::optional<unsigned> {
    for (unsigned c = 0; c < count; ++c) {
      if (Near(rgb, Vga(c))) return c;
    }
    return std::nullopt;
  };
  const auto fg = color(cell.fg.rgb, 16), bg = color(cell.bg.rgb, 8);
  if (!fg || !bg) return std::nullopt;
  return static_cast<std::uint8_t>(*bg << 4 | *fg);
}

// A cell in the terminal's own colours: its looks as the monochrome display's byte (07 plain,
// 0F bright, 01 underline, 09 bright underline, 70 reverse, 78 bright reverse), and 71 for
// reverse underline, which that display has not, so that every look has a byte of its own.
inline std::uint8_t MonoByteOf(const ScreenCell& cell) {
  std::uint8_t byte = cell.reverse ? 0x70 : 0x07;
  if (cell.underline) byte = cell.reverse ? 0x71 : 0x01;
  if (cell.bold) byte |= 0x08;
  return byte;
}

// Columns x1-x2 of rows y1-y2 of the emulator's screen as text, one line a row: where the
// colours differ from terminal to terminal and only the glyphs are the same.
inline std::string TextRows(const PtySession& session, int x1, int y1, int x2, int y2) {
  std::string out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out += Utf8(session.Cell(x, y).glyph);
    out += "\n";
  }
  return out;
}

// Columns x1-x2 of rows y1-y2 of the emulator's screen, two lines a row: the glyphs, then one
// letter a cell naming its attribute by the legend ('?' for one it lacks). Cells in the
// terminal's own colours take their letters from the mono legend by their looks, and show as
// a blank when plain (the terminal's own cells).
inline std::string GoldenRows(const PtySession& session, int x1, int y1, int x2, int y2,
                              const AttrLegend& legend, const AttrLegend& mono_legend = {}) {
  std::string out;
  for (int y = y1; y <= y2; ++y) {
    std::string glyphs, letters;
    for (int x = x1; x <= x2; ++x) {
      const ScreenCell cell = session.Cell(x, y);
      glyphs += Utf8(cell.glyph);
      if (cell.fg.is_default && cell.bg.is_default) {
        const std::uint8_t looks = MonoByteOf(cell);
        const auto letter = mono_legend.find(looks);
        letters += letter != mono_legend.end() ? letter->second : looks == 0x07 ? ' ' : '?';
        continue;
      }
      const std::optional<std::uint8_t> attribute = AttributeOf(cell);
      const auto letter = attribute ? legend.find(*attribute) : legend.end();
      letters += letter == legend.end() ? '?' : letter->second;
    }
    out += glyphs + "\n" + letters + "\n";
  }
  return out;
}

}  // namespace e2e
