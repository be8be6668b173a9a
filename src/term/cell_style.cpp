/*
 * Builds the SGR sequences that give a terminal a cell's style. Both public functions use the same
 * reset-based parameter list; SgrChange also lists just the differences and returns the shorter
 * sequence. Nothing is remembered between calls, so the caller must pass the style the terminal
 * has now.
 */
#include "term/cell_style.h"

#include <string>

namespace term {

namespace {

std::string ColorParameter(int color, bool foreground, ColorDepth depth) {
  // Only the difference list gets here with a negative colour, when a colour must go back to the
  // default.
  if (color < 0) return foreground ? "39" : "49";
  if (depth == ColorDepth::Colors256) {
    return (foreground ? "38;5;" : "48;5;") + std::to_string(color);
  }
  if (!foreground) return std::to_string(40 + (color & 7));
  // Bright colours 8-15 become 90-97, since 82 + 8 is 90.
  return std::to_string(color < 8 ? 30 + color : 82 + color);
}

void AddParameter(std::string& out, const std::string& parameter) {
  if (!out.empty()) out += ';';
  out += parameter;
}

// A reset ("0"), then what turns each of the style's own parts on from the terminal's
// default look.
std::string ResetParameters(const CellStyle& style, ColorDepth depth) {
  std::string out = "0";
  if (style.invisible) return out;
  if (style.bold) AddParameter(out, "1");
  if (style.underline) AddParameter(out, "4");
  if (style.blink) AddParameter(out, "5");
  if (style.reverse) AddParameter(out, "7");
  if (style.fg >= 0) AddParameter(out, ColorParameter(style.fg, true, depth));
  if (style.bg >= 0) AddParameter(out, ColorParameter(style.bg, false, depth));
  return out;
}

// An invisible style shows as the terminal's default look.
CellStyle Shown(const CellStyle& style) {
  // Makes an invisible style equal to the default one, so moving between them sends nothing.
  return style.invisible ? CellStyle{} : style;
}

}  // namespace

std::string SgrFor(const CellStyle& style, ColorDepth depth) {
  return "\x1b[" + ResetParameters(style, depth) + "m";
}

std::string SgrChange(const CellStyle* from, const CellStyle& to, ColorDepth depth) {
  const CellStyle want = Shown(to);
  std::string reset = ResetParameters(want, depth);
  // A reset alone is shorter without its parameter.
  reset = "\x1b[" + (reset == "0" ? "" : reset) + "m";
  if (from == nullptr) return reset;
  const CellStyle had = Shown(*from);
  if (had == want) return {};
  std::string delta;
  // Code 22 turns bold off without touching the colours.
  if (had.bold != want.bold) AddParameter(delta, want.bold ? "1" : "22");
  if (had.underline != want.underline) AddParameter(delta, want.underline ? "4" : "24");
  if (had.blink != want.blink) AddParameter(delta, want.blink ? "5" : "25");
  if (had.reverse != want.reverse) AddParameter(delta, want.reverse ? "7" : "27");
  if (had.fg != want.fg) AddParameter(delta, ColorParameter(want.fg, true, depth));
  if (had.bg != want.bg) AddParameter(delta, ColorParameter(want.bg, false, depth));
  // The styles differ here, so the list is not empty; an empty one would act as a reset.
  delta = "\x1b[" + delta + "m";
  // From bold to the default look, the bare reset (3 bytes) beats code 22 (5 bytes). Equal lengths
  // choose the reset.
  return delta.size() < reset.size() ? delta : reset;
}

}  // namespace term
