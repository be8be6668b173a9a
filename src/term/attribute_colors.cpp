/*
 * Turns a PC attribute byte into the style a terminal draws, at the colour depth DepthFor derives
 * from the terminal's colour count. StyleFor branches on that depth: mono has rules of its own,
 * 256 colours go through a table of nearest palette entries, and 16 or 8 colours need only a bit
 * swap. The table is filled on the first lookup and is constant afterwards.
 */
#include "term/attribute_colors.h"

#include <array>

namespace term {
namespace {

constexpr std::array<std::uint32_t, 16> kVgaHues = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

long Distance(std::uint32_t a, std::uint32_t b) {
  long sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const long d = static_cast<long>(a >> shift & 0xFF) - static_cast<long>(b >> shift & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Colour pairs without a case here show as ordinary text: 17 looks like 07, while 09 is underlined
// and bold.
CellStyle MonoStyle(std::uint8_t attr) {
  CellStyle style;
  const int fg = attr & 0x07;
  const int bg = attr >> 4 & 0x07;
  if (fg == 0 && bg == 0) {  // 00, 08, 80, 88: nothing shows
    style.invisible = true;
    return style;
  }
  style.reverse = bg == 7 && fg == 0;
  style.underline = bg == 0 && fg == 1;
  style.bold = (attr & 0x08) != 0;
  style.blink = (attr & 0x80) != 0;
  return style;
}

}  // namespace

// The index must be 16 or more. For 214 the cube offset is 198, giving steps 5, 3, 0 and so
// FFAF00.
std::uint32_t Xterm256Rgb(int index) {
  if (index >= 232) {
    const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = index - 16;
  auto level = [](int step) -> std::uint32_t {
    return step == 0 ? 0 : 55 + 40 * static_cast<std::uint32_t>(step);
  };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

ColorDepth DepthFor(int terminfo_colors, bool no_color) {
  if (no_color || terminfo_colors < 8) return ColorDepth::Mono;
  if (terminfo_colors >= 256) return ColorDepth::Colors256;
  if (terminfo_colors >= 16) return ColorDepth::Colors16;
  return ColorDepth::Colors8;
}

std::uint32_t VgaHue(int pc_color) {
  return kVgaHues[static_cast<std::size_t>(pc_color & 15)];
}

int NearestXterm256(int pc_color) {
  static const std::array<int, 16> nearest = [] {
    std::array<int, 16> table{};
    for (int color = 0; color < 16; ++color) {
      const std::uint32_t hue = VgaHue(color);
      int best = 16;
      // Entries 0-15 are skipped because terminal themes may redefine them; on a tie the lower
      // index stays.
      for (int index = 17; index < 256; ++index) {
        if (Distance(Xterm256Rgb(index), hue) < Distance(Xterm256Rgb(best), hue)) best = index;
      }
      table[static_cast<std::size_t>(color)] = best;
    }
    return table;
  }();
  return nearest[static_cast<std::size_t>(pc_color & 15)];
}

int AnsiFromPc(int pc_color) {
  // Green and intensity keep their bits: PC 6 becomes 3, and PC 9 becomes 12.
  return (pc_color & 0x0A) | (pc_color & 1) << 2 | (pc_color & 4) >> 2;
}

CellStyle StyleFor(std::uint8_t attr, ColorDepth depth) {
  if (depth == ColorDepth::Mono) return MonoStyle(attr);
  CellStyle style;
  const int fg = attr & 0x0F;
  // Bit 7 is blink, so a background never exceeds 7.
  const int bg = attr >> 4 & 0x07;
  style.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColorDepth::Colors256:
      style.fg = NearestXterm256(fg);
      style.bg = NearestXterm256(bg);
      break;
    case ColorDepth::Colors16:
      style.fg = AnsiFromPc(fg);
      style.bg = AnsiFromPc(bg);
      break;
    default:  // 8 colours: the high foreground colours as bold
      // Attribute 1E gives foreground 3 in bold on background 4 here, but foreground 11 without
      // bold at 16 colours.
      style.fg = AnsiFromPc(fg & 7);
      style.bg = AnsiFromPc(bg);
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

}  // namespace term
