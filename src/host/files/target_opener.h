#pragma once
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/scan/mapped_scan.h"
#include "patchfile/target_file.h"

namespace host {

// How long an update waits for another one on the same file to end. Another run holds its
// lock only while it writes back (a copy of a running program's file at the most), so the
// wait is short unless something is stuck; then the update fails and says why, instead of
// leaving the user before a silent terminal.
inline constexpr std::chrono::milliseconds kUpdateLockWait = std::chrono::seconds(10);

struct OpenOptions {
  std::size_t scan_window = kDefaultScanWindow;  // the window of the file's scans
  std::chrono::milliseconds lock_wait = kUpdateLockWait;
  bool read_only = false;  // only to be read: need not be writable, and refuses every update
};

// The system's files, held read-only. A target that is a running program when it is written
// (ETXTBSY) is replaced whole: a copy with the new bytes is written beside it (same mode and
// owner), synced and renamed over it, so the running program keeps its image.
class PosixTargetOpener : public patchfile::TargetOpener {
 public:
  int Open(std::string_view dos_name, patchfile::Access access,
           std::unique_ptr<patchfile::TargetFile>& file) override;
  patchfile::OpenReport LastReport() const override { return report_; }

 private:
  patchfile::OpenReport report_;
};

// Where an open led: the file's real name (every link resolved), and whether a link was on the
// way.
struct OpenedName {
  std::string whole;
  bool through_link = false;
};

// Opens the file at a host path for reading and writing, regular files only (a directory
// gives EISDIR, anything else that is not a regular file EINVAL; neither ever blocks). A file
// on /proc, /sys or a file system mounted beneath /sys gives EPERM. The name is walked by
// WalkName, so a link in a folder others may write is followed only by its rule (EACCES
// otherwise), and a file with other hard links in such a folder is refused (EACCES). The file is
// opened for writing only to prove that it may be written (not at all with options.read_only), and
// is held read-only afterwards. refusal, where given, gets the words for a failure that the
// system's error text would not explain. options.scan_window is rounded up to whole pages.
// opened, where given, tells where the open led.
int OpenRegularFile(const std::string& path, std::unique_ptr<patchfile::TargetFile>& file,
                    const OpenOptions& options = {}, std::string* refusal = nullptr,
                    OpenedName* opened = nullptr);

}  // namespace host
