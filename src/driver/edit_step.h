#pragma once
#include <string_view>

#include "colors/config_area.h"
#include "driver/driver.h"

namespace driver {

// The edit step on the controlling terminal: the attribute chart and the colors screen.
EditResult EditColorsOnTerminal(std::string_view target_name, colors::ColorsBlock& buffer);

}  // namespace driver
