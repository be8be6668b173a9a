#pragma once
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_time.h"

namespace host {

// One open target file. Every operation returns 0 or the errno value of the call that failed;
// EINTR is retried inside. Offsets are absolute and 64-bit.
class TargetFile {
 public:
  virtual ~TargetFile() = default;

  virtual int Size(std::int64_t& size) = 0;
  // Reads until count bytes or the end of the file; done tells how many arrived.
  virtual int ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) = 0;
  // Writes until count bytes are placed; done < count with result 0 means no more would fit.
  // done tells how many bytes reached the file, also when the write fails: 0 means the file
  // is as it was.
  virtual int WriteAt(std::int64_t offset, const void* data, std::size_t count,
                      std::size_t& done) = 0;
  // Puts what was written on disk.
  virtual int Sync() = 0;

  // ---- Updates: the checks before a change, its writes and its sync, kept together --------
  // BeginUpdate opens the file for writing again (it must still be the file that was read:
  // ESTALE otherwise) and takes an exclusive lock on it that keeps every other update of the
  // file out until EndUpdate, waiting a bounded time for one under way (EWOULDBLOCK then).
  // Reading takes no lock. A write outside an update is an update of its own.
  virtual int BeginUpdate() { return 0; }
  virtual void EndUpdate() {}
  virtual int GetModTime(FileTime& time) = 0;
  virtual int SetModTime(const FileTime& time) = 0;
  // Closes the file; every later call fails with EBADF.
  virtual int Close() = 0;

  // ---- Bulk access for long scans, optional -------------------------------------------
  // A file that offers it looks at its bytes where they lie instead of copying them: a
  // bounded window of the file mapped into memory (page-cache pages, no heap), while the
  // stretch just below it is fetched ahead, for scans that move towards the start of the
  // file. Files without it are read with ReadAt.

  // The most bytes one FindFirst call should cover; 0 when the file offers no bulk access.
  virtual std::size_t ScanWindow() const { return 0; }
  // at := the lowest offset o, from <= o and o + len <= to, at which the len bytes at needle
  // stand in the file, or -1 if there is none (an empty needle is never found). EIO: the
  // file went short under the window. ENOTSUP: no bulk access.
  virtual int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                        std::int64_t& at) {
    (void)from, (void)to, (void)needle, (void)len;
    at = -1;
    return ENOTSUP;
  }
  // Ends a scan: its window and the fetching ahead are let go.
  virtual void EndScan() {}

  // The file layer's own words for the last failure, where it can say more than the system's
  // error text (which step failed, what stands in the way); empty otherwise.
  virtual std::string LastRefusal() const { return {}; }
};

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

// Opens an existing target by its DOS-style name. Tests substitute their own to inject faults.
class TargetOpener {
 public:
  virtual ~TargetOpener() = default;
  // On success sets file and returns 0; else returns the errno value and leaves file empty.
  virtual int Open(std::string_view dos_name, std::unique_ptr<TargetFile>& file) = 0;
  // As TargetFile::LastRefusal, for the last Open.
  virtual std::string LastRefusal() const { return {}; }
};

// The system's files, held read-only. A target that is a running program when it is written
// (ETXTBSY) is replaced whole: a copy with the new bytes is written beside it (same mode and
// owner), synced and renamed over it, so the running program keeps its image.
class PosixTargetOpener : public TargetOpener {
 public:
  int Open(std::string_view dos_name, std::unique_ptr<TargetFile>& file) override;
  std::string LastRefusal() const override { return refusal_; }

 private:
  std::string refusal_;
};

// Opens the file at a host path for reading and writing, regular files only (a directory
// gives EISDIR, anything else that is not a regular file EINVAL; neither ever blocks). A file
// on /proc, /sys or a file system mounted beneath /sys gives EPERM, and refusal (where given)
// says why. The file is opened for writing only to prove that it may be written, and is held
// read-only afterwards. options.scan_window is rounded up to whole pages.
int OpenRegularFile(const std::string& path, std::unique_ptr<TargetFile>& file,
                    const OpenOptions& options = {}, std::string* refusal = nullptr);

// The system's words for an errno value.
std::string ErrorText(int result);

// The host path of a DOS-style name. "\" and "/" both separate directories; each component
// is matched against its directory's entries under the DOS upper-case rule: an exact match
// wins, a single case-insensitive match is taken, several are ambiguous (ENOTUNIQ). When the
// last component NAME.EXE has no match, NAME is tried (programs here carry no extension).
// "." and ".." are taken as they are. Returns 0 or the errno value (ENOENT when nothing
// matches).
int ResolveDosName(std::string_view dos_name, std::string& path);

}  // namespace host
