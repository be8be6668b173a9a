#pragma once
#include <cstdint>

#include "term/cell_style.h"

namespace term {

// From a PC text attribute to what the terminal shows: the 16 PC colours in the VGA palette's
// hues, the nearest xterm-256 entries, the ANSI numbers, and the monochrome display's looks.

ColorDepth DepthFor(int terminfo_colors, bool no_color);

// The VGA palette's hue of PC colour 0-15 as 0xRRGGBB.
std::uint32_t VgaHue(int pc_color);
// The RGB of a fixed xterm-256 entry (16-255: the 6x6x6 cube, then the grey ramp) as 0xRRGGBB.
std::uint32_t Xterm256Rgb(int index);
// The xterm-256 entry (16-255, the fixed part of the palette) nearest to a PC colour's hue.
int NearestXterm256(int pc_color);
// ANSI colour number (0-15) of a PC colour: the red and blue bits are swapped.
int AnsiFromPc(int pc_color);

// What an attribute byte looks like at a depth: its colours, or the mono look.
CellStyle StyleFor(std::uint8_t attr, ColorDepth depth);

}  // namespace term
