#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "patchfile/file_scan.h"
#include "patchfile/file_time.h"
#include "patchfile/file_update.h"

// What the file object needs of the system: an open target file and the means to open one
// by name. The host layer gives the system's files; tests give files that fail on cue.
namespace patchfile {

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

  // The system's calls for a write-back of the file (patchfile::WriteBack orders them); 0, or
  // the errno value when the file cannot be written at all (EBADF for one opened only to be
  // read). Reading takes no lock. A write outside a write-back is an update of its own.
  virtual int StartUpdate(std::unique_ptr<FileUpdate>& update) {
    update.reset();
    return ENOTSUP;
  }
  virtual int GetModTime(FileTime& time) = 0;
  virtual int SetModTime(const FileTime& time) = 0;
  // Closes the file; every later call fails with EBADF.
  virtual int Close() = 0;

  // A file that offers bulk access starts a scan of its bytes where they lie; null when it
  // offers none, and the search reads with ReadAt.
  virtual std::unique_ptr<FileScan> StartScan() { return nullptr; }

  // The file layer's own words for the last failure, where it can say more than the system's
  // error text (which step failed, what stands in the way); empty otherwise.
  virtual std::string LastRefusal() const { return {}; }
};

// How a target is opened: to be written back (the open proves that it may be written), or
// only to be read.
enum class Access { ReadWrite, ReadOnly };

// What the last open tried, for the words under a failed one.
struct OpenReport {
  std::vector<std::string> names_tried;  // the names looked up, in the order tried
  std::string refusal;        // as TargetFile::LastRefusal: the file layer's own words, or empty
  std::string opened;         // the file opened, by its whole host name, once the open succeeded
  std::string real_name;      // and by its real name in full: every link resolved
  bool through_link = false;  // a symbolic link led there
};

// Opens an existing target by its DOS-style name. Tests substitute their own to inject faults.
class TargetOpener {
 public:
  virtual ~TargetOpener() = default;
  // On success sets file and returns 0; else returns the errno value and leaves file empty.
  virtual int Open(std::string_view dos_name, Access access, std::unique_ptr<TargetFile>& file) = 0;
  virtual OpenReport LastReport() const { return {}; }
};

}  // namespace patchfile
