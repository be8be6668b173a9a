#include "host/names/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dos/dos_text.h"
#include "dos/target_name.h"
#include "host/names/name_walk.h"
#include "host/unique_fd.h"

namespace host {
namespace {

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The folder a resolved name stands for, open as a path: reached by WalkName, so that no link
// on the way is followed against its rule.
int OpenFolder(const std::string& dir, UniqueFd& fd, std::string& refusal) {
  WalkedName walked;
  if (int err = WalkName(dir.empty() ? "." : dir, walked, &refusal)) return err;
  return OpenWalked(walked, O_PATH | O_DIRECTORY | O_CLOEXEC, fd);
}

// The entry of the folder open as dir that name stands for: the exact name if it exists, else
// the one entry equal to it under the DOS upper-case rule. When several are, ambiguous gets
// them all.
int MatchEntry(int dir, std::string_view name, std::string& entry,
               std::vector<std::string>& ambiguous) {
  struct stat st {};
  const std::string exact(name);
  if (::fstatat(dir, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    entry = exact;
    return 0;
  }
  if (errno != ENOENT) return errno;
  UniqueFd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueDir listing(readable.Valid() ? ::fdopendir(readable.Get()) : nullptr);
  if (!listing) return ENOENT;  // not listable: only the exact name could have been found
  readable.Release();           // the listing closes it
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
  const std::vector<std::string_view> parts = dos::PathComponents(dos_name);
  if (parts.empty()) return ENOENT;

  std::string resolved = (dos_name[0] == '\\' || dos_name[0] == '/') ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    std::string entry;
    if (part == "." || part == "..") {
      entry = std::string(part);
    } else {
      UniqueFd dir;
      if (int err = OpenFolder(resolved, dir, tried.refusal)) return err;
      int err = MatchEntry(dir.Get(), part, entry, tried.ambiguous);
      const bool last = i + 1 == parts.size();
      if (err == ENOENT && last && EndsWithExe(part)) {
        const auto part_end = static_cast<std::size_t>(part.data() - dos_name.data()) + part.size();
        tried.names_tried.emplace_back(dos_name.substr(0, part_end - 4));
        err = MatchEntry(dir.Get(), part.substr(0, part.size() - 4), entry, tried.ambiguous);
      }
      if (err != 0) return err;
    }
    resolved = Join(resolved, entry);
  }
  path = std::move(resolved);
  return 0;
}

}  // namespace host
