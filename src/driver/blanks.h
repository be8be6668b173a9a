#pragma once
#include <string_view>

namespace driver {

// The blanks around the words of a --set setting and of a look's line: spaces and tabs.
inline constexpr std::string_view kBlanks = " \t";

// text without the blanks at either end; empty when it is all blanks.
inline std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace driver
