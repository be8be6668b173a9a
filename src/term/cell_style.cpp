#include "term/cell_style.h"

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

ColourDepth DepthFor(int terminfo_colours, bool no_color) {
  if (no_color || terminfo_colours < 8) return ColourDepth::Mono;
  if (terminfo_colours >= 256) return ColourDepth::Colours256;
  if (terminfo_colours >= 16) return ColourDepth::Colours16;
  return ColourDepth::Colours8;
}

std::uint32_t VgaHue(int pc_colour) {
  return kVgaHues[static_cast<std::size_t>(pc_colour & 15)];
}

int NearestXterm256(int pc_colour) {
  static const std::array<int, 16> nearest = [] {
    std::array<int, 16> table{};
    for (int colour = 0; colour < 16; ++colour) {
      const std::uint32_t hue = VgaHue(colour);
      int best = 16;
      for (int index = 17; index < 256; ++index) {
        if (Distance(Xterm256Rgb(index), hue) < Distance(Xterm256Rgb(best), hue)) best = index;
      }
      table[static_cast<std::size_t>(colour)] = best;
    }
    return table;
  }();
  return nearest[static_cast<std::size_t>(pc_colour & 15)];
}

int AnsiFromPc(int pc_colour) {
  return (pc_colour & 0x0A) | (pc_colour & 1) << 2 | (pc_colour & 4) >> 2;
}

CellStyle StyleFor(std::uint8_t attr, ColourDepth depth) {
  if (depth == ColourDepth::Mono) return MonoStyle(attr);
  CellStyle style;
  const int fg = attr & 0x0F;
  const int bg = attr >> 4 & 0x07;
  style.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Colours256:
      style.fg = NearestXterm256(fg);
      style.bg = NearestXterm256(bg);
      break;
    case ColourDepth::Colours16:
      style.fg = AnsiFromPc(fg);
      style.bg = AnsiFromPc(bg);
      break;
    default:  // 8 colours: the high foreground colours as bold
      style.fg = AnsiFromPc(fg & 7);
      style.bg = AnsiFromPc(bg);
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

namespace {

std::string ColourParameter(int colour, bool foreground, ColourDepth depth) {
  if (colour < 0) return foreground ? "39" : "49";
  if (depth == ColourDepth::Colours256) {
    return (foreground ? "38;5;" : "48;5;") + std::to_string(colour);
  }
  if (!foreground) return std::to_string(40 + (colour & 7));
  return std::to_string(colour < 8 ? 30 + colour : 82 + colour);
}

// Appends what turns each of the style's own parts on, from the terminal's default look.
void AddParameters(std::string& out, const CellStyle& style, ColourDepth depth) {
  const auto add = [&out](const std::string& parameter) {
    if (!out.empty()) out += ';';
    out += parameter;
  };
  if (style.invisible) return;
  if (style.bold) add("1");
  if (style.underline) add("4");
  if (style.blink) add("5");
  if (style.reverse) add("7");
  if (style.fg >= 0) add(ColourParameter(style.fg, true, depth));
  if (style.bg >= 0) add(ColourParameter(style.bg, false, depth));
}

// An invisible style shows as the terminal's default look.
CellStyle Shown(const CellStyle& style) {
  return style.invisible ? CellStyle{} : style;
}

}  // namespace

std::string SgrFor(const CellStyle& style, ColourDepth depth) {
  std::string parameters = "0";
  AddParameters(parameters, style, depth);
  return "\x1b[" + parameters + "m";
}

std::string SgrChange(const CellStyle* from, const CellStyle& to, ColourDepth depth) {
  const CellStyle want = Shown(to);
  std::string reset;
  AddParameters(reset, want, depth);
  reset = "\x1b[" + (reset.empty() ? reset : "0;" + reset) + "m";
  if (from == nullptr) return reset;
  const CellStyle had = Shown(*from);
  if (had == want) return {};
  std::string delta;
  const auto add = [&delta](const std::string& parameter) {
    if (!delta.empty()) delta += ';';
    delta += parameter;
  };
  if (had.bold != want.bold) add(want.bold ? "1" : "22");
  if (had.underline != want.underline) add(want.underline ? "4" : "24");
  if (had.blink != want.blink) add(want.blink ? "5" : "25");
  if (had.reverse != want.reverse) add(want.reverse ? "7" : "27");
  if (had.fg != want.fg) add(ColourParameter(want.fg, true, depth));
  if (had.bg != want.bg) add(ColourParameter(want.bg, false, depth));
  delta = "\x1b[" + delta + "m";
  return delta.size() < reset.size() ? delta : reset;
}

}  // namespace term
