#include "host/names/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dos/dos_text.h"
#include "host/unique_fd.h"

namespace host {
namespace {

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of dir that name stands for: the exact name if it exists, else the one entry
// equal to it under the DOS upper-case rule. When several are, ambiguous gets them all.
int MatchEntry(const std::string& dir, std::string_view name, std::string& entry,
               std::vector<std::string>& ambiguous) {
  struct stat st {};
  const std::string exact = Join(dir, name);
  if (::lstat(exact.c_str(), &st) == 0) {
    entry = std::string(name);
    return 0;
  }
  if (errno != ENOENT) return errno;
  UniqueDir listing(::opendir(dir.empty() ? "." : dir.c_str()));
  if (!listing) return ENOENT;  // not listable: only the exact name could have been found
  const std::string key = dos::DosUpper(name);
  std::vector<std::string> matches;
  while (const dirent* item = ::readdir(listing.get())) {
    const std::string_view candidate(item->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (dos::DosUpper(candidate) == key) matches.emplace_back(candidate);
  }
  if (matches.empty()) return ENOENT;
  if (matches.size() > 1) {
    std::sort(matches.begin(), matches.end());
    ambiguous = std::move(matches);
    return ENOTUNIQ;
  }
  entry = std::move(matches.front());
  return 0;
}

bool EndsWithExe(std::string_view name) {
  return name.size() > 4 && dos::DosUpper(name.substr(name.size() - 4)) == ".EXE";
}

}  // namespace

int ResolveDosName(std::string_view dos_name, std::string& path, DosNameTrail* trail) {
  DosNameTrail own;
  DosNameTrail& tried = trail != nullptr ? *trail : own;
  tried = {};
  tried.names_tried.emplace_back(dos_name);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_name.size(); ++i) {
    if (i == dos_name.size() || dos_name[i] == '\\' || dos_name[i] == '/') {
      if (i > start) parts.push_back(dos_name.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.empty()) return ENOENT;

  std::string resolved = (dos_name[0] == '\\' || dos_name[0] == '/') ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    std::string entry;
    if (part == "." || part == "..") {
      entry = std::string(part);
    } else {
      int err = MatchEntry(resolved, part, entry, tried.ambiguous);
      const bool last = i + 1 == parts.size();
      if (err == ENOENT && last && EndsWithExe(part)) {
        const auto part_end = static_cast<std::size_t>(part.data() - dos_name.data()) + part.size();
        tried.names_tried.emplace_back(dos_name.substr(0, part_end - 4));
        err = MatchEntry(resolved, part.substr(0, part.size() - 4), entry, tried.ambiguous);
      }
      if (err != 0) return err;
    }
    resolved = Join(resolved, entry);
  }
  path = std::move(resolved);
  return 0;
}

}  // namespace host
