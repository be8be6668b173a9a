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

std::vector<std::string_view> PathComponents(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool OpensAsTyped(std::string_view argument, std::string_view opened) {
  auto rooted = [](std::string_view name) {
    return !name.empty() && (name.front() == '\\' || name.front() == '/');
  };
  const std::vector<std::string_view> typed = PathComponents(argument);
  const std::vector<std::string_view> found = PathComponents(opened);
  if (rooted(argument) != rooted(opened) || typed.size() != found.size() || typed.empty()) {
    return false;
  }
  if (!std::equal(typed.begin(), typed.end() - 1, found.begin())) return false;
  const std::string_view last = typed.back(), entry = found.back();
  if (entry == last) return true;
  constexpr std::string_view kExe = ".EXE";
  return entry.size() == last.size() + kExe.size() && entry.starts_with(last) &&
         DosUpper(entry.substr(last.size())) == kExe;
}

std::string BuildOpenName(std::string_view argument) {
  return DosUpper(WithExeExtension(argument));
}

std::string BuildTargetName(std::string_view argument) {
  return Join(SplitChars(BuildOpenName(argument)), kTargetNameMaxChars);
}

}  // namespace dos
