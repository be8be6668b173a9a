#pragma once
#include <string>
#include <vector>

#include "colors/config_area.h"

namespace driver {

// What --check says of a block: one line for each edited pair, in --list's order, that
// cannot be read, as --list writes the pair and then why: its colour byte's contrast under
// colors::kReadableRatio ("2F 70 Window Highlight: 2.9:1, under 4.5:1"), its mono byte
// showing no text ("1E 00 Main Screen Text: mono 00 shows no text"), or both, in one line.
// None when all can be read.
std::vector<std::string> CheckLines(colors::ColorsView block);

}  // namespace driver
