#pragma once
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "patchfile/target_file.h"

namespace host {

// The scan window of the system's files: large enough that mapping it costs little against
// looking at it, small enough to keep the mapped pages few.
inline constexpr std::size_t kDefaultScanWindow = std::size_t{4} << 20;
// How far below a scan the system's files fetch ahead, and in pieces of what size: a piece is
// mapped while it is fetched, so it counts in the resident set until it is let go.
inline constexpr std::int64_t kScanFetchAhead = std::int64_t{16} << 20;
inline constexpr std::size_t kScanFetchPiece = std::size_t{4} << 20;

// How long an update waits for another one on the same file to end. Another run holds its
// lock only while it writes back (a copy of a running program's file at the most), so the
// wait is short unless something is stuck; then the update fails and says why, instead of
// leaving the user before a silent terminal.
inline constexpr std::chrono::milliseconds kUpdateLockWait = std::chrono::seconds(10);

struct OpenOptions {
  std::size_t scan_window = kDefaultScanWindow;  // the file's ScanWindow
  std::chrono::milliseconds lock_wait = kUpdateLockWait;
};

// The system's files, held read-only. A target that is a running program when it is written
// (ETXTBSY) is replaced whole: a copy with the new bytes is written beside it (same mode and
// owner), synced and renamed over it, so the running program keeps its image.
class PosixTargetOpener : public patchfile::TargetOpener {
 public:
  int Open(std::string_view dos_name, std::unique_ptr<patchfile::TargetFile>& file) override;
  std::string LastRefusal() const override { return refusal_; }

 private:
  std::string refusal_;
};

// Opens the file at a host path for reading and writing, regular files only (a directory
// gives EISDIR, anything else that is not a regular file EINVAL; neither ever blocks). A file
// on /proc, /sys or a file system mounted beneath /sys gives EPERM, and refusal (where given)
// says why. The file is opened for writing only to prove that it may be written, and is held
// read-only afterwards. options.scan_window is rounded up to whole pages.
int OpenRegularFile(const std::string& path, std::unique_ptr<patchfile::TargetFile>& file,
                    const OpenOptions& options = {}, std::string* refusal = nullptr);

// The host path of a DOS-style name. "\" and "/" both separate directories; each component
// is matched against its directory's entries under the DOS upper-case rule: an exact match
// wins, a single case-insensitive match is taken, several are ambiguous (ENOTUNIQ). When the
// last component NAME.EXE has no match, NAME is tried (programs here carry no extension).
// "." and ".." are taken as they are. Returns 0 or the errno value (ENOENT when nothing
// matches).
int ResolveDosName(std::string_view dos_name, std::string& path);

}  // namespace host
