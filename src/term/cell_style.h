#pragma once
#include <cstdint>
#include <string>

namespace term {

// How many colours the terminal shows; Mono renders the monochrome display's way.
enum class ColorDepth : std::uint8_t { Mono, Colors8, Colors16, Colors256 };

// What one attribute byte looks like on the terminal. A colour of -1 is the terminal's own
// default (mono cells have no colours); invisible cells show a blank.
struct CellStyle {
  int fg = -1;  // palette index for SGR 38;5 (256) or ANSI 0-15 (16, 8: 0-7)
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  bool invisible = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The SGR sequence that sets a style from scratch ("\x1b[0;...m").
std::string SgrFor(const CellStyle& style, ColorDepth depth);
// The shortest SGR sequence that takes the terminal from one style to another: only the
// parameters that differ, or a reset and what the new style adds, whichever is shorter;
// nothing when they look the same. Without a known style to start from, the reset form.
std::string SgrChange(const CellStyle* from, const CellStyle& to, ColorDepth depth);

}  // namespace term
