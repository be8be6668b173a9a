#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

inline constexpr std::size_t kTargetNameMaxChars = 79;

// TargetName from the first argument: extension made EXE, upper case, cut to 79 characters.
// "\" and "/" both separate directories, so "../prog" keeps its dots.
std::string BuildTargetName(std::string_view argument);

// The name that opens the target: TargetName before the cut. Linux paths are long, and a cut
// one can name another file (DIR/PROGTEST.EXE cut to DIR/PROG), so the cut form serves the
// lines and the header only.
std::string BuildOpenName(std::string_view argument);

// The components of a name, "\\" and "/" both separating them; empty ones left out.
std::vector<std::string_view> PathComponents(std::string_view name);

// Whether the host name a target opened by (components joined by "/", as the name rules
// matched them) is the argument as typed: the same components, byte for byte, where the last
// may carry the ".EXE" the extension rule added, in any case. Otherwise another spelling was
// chosen, and the lines say which file that is.
bool OpensAsTyped(std::string_view argument, std::string_view opened);

}  // namespace dos
