#include "term/cell_style.h"

#include <string>

namespace term {

namespace {

std::string ColorParameter(int color, bool foreground, ColorDepth depth) {
  if (color < 0) return foreground ? "39" : "49";
  if (depth == ColorDepth::Colors256) {
    return (foreground ? "38;5;" : "48;5;") + std::to_string(color);
  }
  if (!foreground) return std::to_string(40 + (color & 7));
  return std::to_string(color < 8 ? 30 + color : 82 + color);
}

// Appends what turns each of the style's own parts on, from the terminal's default look.
void AddParameters(std::string& out, const CellStyle& style, ColorDepth depth) {
  const auto add = [&out](const std::string& parameter) {
    if (!out.empty()) out += ';';
    out += parameter;
  };
  if (style.invisible) return;
  if (style.bold) add("1");
  if (style.underline) add("4");
  if (style.blink) add("5");
  if (style.reverse) add("7");
  if (style.fg >= 0) add(ColorParameter(style.fg, true, depth));
  if (style.bg >= 0) add(ColorParameter(style.bg, false, depth));
}

// An invisible style shows as the terminal's default look.
CellStyle Shown(const CellStyle& style) {
  return style.invisible ? CellStyle{} : style;
}

}  // namespace

std::string SgrFor(const CellStyle& style, ColorDepth depth) {
  std::string parameters = "0";
  AddParameters(parameters, style, depth);
  return "\x1b[" + parameters + "m";
}

std::string SgrChange(const CellStyle* from, const CellStyle& to, ColorDepth depth) {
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
  if (had.fg != want.fg) add(ColorParameter(want.fg, true, depth));
  if (had.bg != want.bg) add(ColorParameter(want.bg, false, depth));
  delta = "\x1b[" + delta + "m";
  return delta.size() < reset.size() ? delta : reset;
}

}  // namespace term
