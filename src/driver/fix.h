#pragma once
#include <string>
#include <vector>

#include "colors/config_area.h"

namespace driver {

// What --fix does to a block: each of the edited pairs' colour bytes that --check finds under
// the threshold takes colors::NearestReadableColor, each mono byte that shows no text
// colors::ReadableMono; the rest stay. Gives a line for each byte changed, in --list's order
// of the pairs, the colour byte before the mono byte: "Window Highlight: 2F -> 20 (7.1:1)",
// "Main Screen Text: mono 00 -> 07 (normal)". None when every pair can be read.
std::vector<std::string> FixPairs(colors::ColorsBlock& block);

}  // namespace driver
