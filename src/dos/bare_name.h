#pragma once
#include <string>
#include <string_view>

namespace dos {

// The name for the colors screen's header: TargetName behind its last "\", "/" or ":"
// (at most 64 characters of it), cut before its first ".". C:\TOOLS\EDITOR.EXE gives EDITOR.
std::string BareName(std::string_view target_name);

}  // namespace dos
