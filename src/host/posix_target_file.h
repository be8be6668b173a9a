#pragma once
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/file_metadata.h"
#include "host/mapped_scan.h"
#include "host/unique_fd.h"
#include "patchfile/target_file.h"

namespace host {

// One of the system's files, opened by OpenRegularFile and held read-only: read in place,
// updated in place under a lock, or, when it is a running program's, replaced whole by a copy
// that carries everything it has besides its bytes.
class PosixTargetFile final : public patchfile::TargetFile {
 public:
  // scan_window: the most bytes one FindFirst of its scans covers (see MappedScan); lock_wait:
  // how long an update waits for another one on the same file. A file that is not writable
  // was opened only to be read: every update of it fails with EBADF.
  PosixTargetFile(UniqueFd fd, std::string path, std::size_t scan_window,
                  std::chrono::milliseconds lock_wait, bool writable = true)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        lock_wait_(lock_wait),
        writable_(writable),
        scan_window_(scan_window) {}
  ~PosixTargetFile() override;
  PosixTargetFile(const PosixTargetFile&) = delete;
  PosixTargetFile& operator=(const PosixTargetFile&) = delete;

  int Size(std::int64_t& size) override;
  int ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) override;
  int WriteAt(std::int64_t offset, const void* data, std::size_t count, std::size_t& done) override;
  int Sync() override;

  // The file is opened for writing again, and it must be the file that was read. A program
  // started from it meanwhile (ETXTBSY) makes this update a replacement. The lock is flock's,
  // not fcntl's: both belong to the open file description, but fcntl's write lock needs a
  // descriptor open for writing, which a running program's file cannot have.
  int BeginUpdate() override;
  void EndUpdate() override;
  std::string LastRefusal() const override { return refusal_; }

  int GetModTime(patchfile::FileTime& time) override;
  int SetModTime(const patchfile::FileTime& time) override;
  // A MappedScan of the file, which closing or updating the file ends.
  std::unique_ptr<patchfile::FileScan> StartScan() override;
  int Close() override;

 private:
  void EndScan();

  // Writes a complete copy of the file with the new bytes beside it, carrying everything the
  // file has besides its bytes, and renames it over the target. On any failure the target is
  // untouched and the copy is gone. Afterwards this object holds the copy, open for writing,
  // which no program runs: later writes of the update go to it in place.
  int Replace(std::int64_t offset, const void* data, std::size_t count, std::size_t& done);
  // The name still leads to the file that was read, and the file has no other name: its
  // replacement would leave the others with the old bytes.
  int CheckStillOneFile(const std::string& real_path);
  // Neither the file nor its folder may be changed (immutable, append-only): a replacement
  // would fail at the rename, or leave its copy behind in a folder that keeps every name.
  int CheckNotFrozen(const std::string& real_path);

  // A write in place: whatever it clears (set-id bits, the capability) is put back after it,
  // and it is not made at all when that could not be done.
  int WriteKeepingPrivileges(int fd, std::int64_t offset, const void* data, std::size_t count,
                             std::size_t& done);
  // The file at the name is the user's file. One renamed over it, or a name removed, since the
  // open: the write would land in a file nobody sees any more, so it is refused.
  int CheckStillAtName();
  // The file opened as fd is the one that was read.
  int CheckSameFile(int fd);
  int CheckSame(const struct stat& other);
  std::string LockWaitRefusal() const;

  // What an update writes to: nothing yet; the file itself, opened for writing again; a
  // copy that is to replace it (a running program's file); that copy once it has.
  enum class Update { None, InPlace, Replace, Replaced };

  UniqueFd fd_;  // the file as read, held read-only; after a replacement, the copy
  std::string path_;
  std::chrono::milliseconds lock_wait_;
  bool writable_;
  Update update_ = Update::None;
  UniqueFd write_fd_;      // in place: the file opened for writing, holding the lock
  UniqueFd replaced_;      // replaced: the file as read, holding the lock until the update ends
  FileMetadata metadata_;  // the file's, to put back what a write clears
  std::string refusal_;
  std::size_t scan_window_;
  MappedScan* scan_ = nullptr;  // the scan under way, which closing or updating ends
};

}  // namespace host
