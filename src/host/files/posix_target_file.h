#pragma once
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/scan/mapped_scan.h"
#include "host/unique_fd.h"
#include "patchfile/target_file.h"

namespace host {

// One of the system's files, opened by OpenRegularFile and held read-only: read in place, and
// updated through a PosixFileUpdate (in place, or replaced whole by a copy).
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
  // A write of its own is an update of its own, in place: opened for writing again, locked,
  // checked to be still the file at the name. A running program's file refuses it (ETXTBSY):
  // only a write-back (patchfile::WriteBack) replaces a file.
  int WriteAt(std::int64_t offset, const void* data, std::size_t count, std::size_t& done) override;
  int Sync() override;

  // A PosixFileUpdate of the file; EBADF for a file opened only to be read.
  int StartUpdate(std::unique_ptr<patchfile::FileUpdate>& update) override;
  std::string LastRefusal() const override { return refusal_; }

  int GetModTime(patchfile::FileTime& time) override;
  int SetModTime(const patchfile::FileTime& time) override;
  // A MappedScan of the file, which closing or updating the file ends.
  std::unique_ptr<patchfile::FileScan> StartScan() override;
  int Close() override;

 private:
  friend class PosixFileUpdate;
  void EndScan();
  // The copy that took the file's place is the file from now on; gives the old descriptor.
  UniqueFd Adopt(UniqueFd copy, std::string path);

  UniqueFd fd_;  // the file as read, held read-only; after a replacement, the copy
  std::string path_;
  std::chrono::milliseconds lock_wait_;
  bool writable_;
  std::string refusal_;
  std::size_t scan_window_;
  MappedScan* scan_ = nullptr;  // the scan under way, which closing or updating ends
};

}  // namespace host
