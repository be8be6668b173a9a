#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

inline constexpr std::size_t kTargetNameMaxChars = 79;

// TargetName from the first argument: extension made EXE, upper case, cut to 79 characters.
// "\" and "/" both separate directories, so "../prog" keeps its dots.
std::string BuildTargetName(std::string_view argument);

// The name that opens the target: TargetName before the cut. Linux paths are long, and a cut
// one can name another file (DIR/PROGTEST.EXE cut to DIR/PROG), so the cut form serves the
// lines and the header only.
std::string BuildOpenName(std::string_view argument);

}  // namespace dos
