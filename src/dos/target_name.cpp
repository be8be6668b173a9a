#include "dos/target_name.h"

#include <algorithm>
#include <vector>

#include "dos/dos_text.h"

namespace dos {
namespace {

// Only this many characters behind the last point are looked at for a separator.
constexpr std::size_t kExtensionScan = 64;

bool IsSeparator(std::string_view ch) {
  return ch == "\\" || ch == "/";
}

std::string Join(const std::vector<std::string_view>& chars, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < chars.size(); ++i) out += chars[i];
  return out;
}

// The argument with its extension replaced by EXE, or with .EXE appended.
std::string WithExeExtension(std::string_view argument) {
  const std::vector<std::string_view> chars = SplitChars(argument);
  const auto last_point = std::find(chars.rbegin(), chars.rend(), ".");
  if (last_point != chars.rend()) {
    const std::size_t point = static_cast<std::size_t>(chars.rend() - last_point) - 1;
    const std::size_t scan_end = std::min(chars.size(), point + 1 + kExtensionScan);
    const bool has_extension =
        std::none_of(chars.begin() + static_cast<std::ptrdiff_t>(point) + 1,
                     chars.begin() + static_cast<std::ptrdiff_t>(scan_end), IsSeparator);
    if (has_extension) return Join(chars, point + 1) + "EXE";
  }
  return std::string(argument) + ".EXE";
}

}  // namespace

std::string BuildOpenName(std::string_view argument) {
  return DosUpper(WithExeExtension(argument));
}

std::string BuildTargetName(std::string_view argument) {
  return Join(SplitChars(BuildOpenName(argument)), kTargetNameMaxChars);
}

}  // namespace dos
