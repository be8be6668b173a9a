#pragma once
#include "colors/config_area.h"

namespace demo {

// The demo program's own colour set, read from its configuration area as it stands in the
// executable file, which is what HUEPATCH rewrites. It is not HUEPATCH's: the demo shows
// five pairs on one screen, so each of them needs a value that shows against the others.
colors::ColorsBlock DemoColorsBlock();

}  // namespace demo
