#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "dos/look_source.h"
#include "driver/command_line.h"

namespace driver {

// A look: the edited pairs as --list writes them, one "CC MM Label" line each, read back by
// --load.

// The pairs a look sets, each with its mono byte, in the order of its lines; or, with none,
// the line that says what is wrong and where. shown_name names the look in that line. Empty
// lines are passed over; a look that names no pair, or one pair twice, is wrong, as is a line
// that is not CC MM Label with a label as --set takes it.
struct LookParse {
  std::vector<PairSetting> pairs;
  std::string error;
};
LookParse ParseLook(std::string_view text, std::string_view shown_name);

}  // namespace driver
