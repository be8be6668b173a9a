/*
 * Takes the bare name from a path in one forward walk between two bounds, working on whole
 * characters so that the cut never splits one.
 */
#include "dos/bare_name.h"

#include <algorithm>
#include <vector>

#include "dos/dos_text.h"

namespace dos {
namespace {

constexpr std::size_t kBareNameScan = 64;

bool IsSeparator(std::string_view ch) {
  return ch == "\\" || ch == "/" || ch == ":";
}

}  // namespace

std::string BareName(std::string_view target_name) {
  const std::vector<std::string_view> chars = SplitChars(target_name);
  // base() of the reverse hit is the character behind the separator, or the beginning if there is
  // none.
  auto start = std::find_if(chars.rbegin(), chars.rend(), IsSeparator).base();
  const auto limit = chars.end() - start > static_cast<std::ptrdiff_t>(kBareNameScan)
                         ? start + static_cast<std::ptrdiff_t>(kBareNameScan)
                         : chars.end();
  std::string name;
  for (auto it = start; it != limit && *it != "."; ++it) name += *it;
  return name;
}

}  // namespace dos
