#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/files/target_opener.h"
#include "support/memory_target.h"

namespace testsupport {

// Faults to inject; 0 means the real call's result.
struct Faults {
  int open = 0;
  int size = 0;
  int read = 0;  // result of the read numbered fail_read (0-based) and later ones
  std::size_t fail_read = 0;
  int write = 0;
  bool short_write = false;  // the write places one byte less and reports success
  int sync = 0;
  int close = 0;
  int scan = 0;  // result of the FindFirst numbered fail_scan (0-based) and later ones
  std::size_t fail_scan = 0;
};

// Opens real files through the system's opener and wraps them, so that tests see every call
// and can make any of them fail.
class ScriptedOpener : public patchfile::TargetOpener {
 public:
  int Open(std::string_view dos_name, patchfile::Access access,
           std::unique_ptr<patchfile::TargetFile>& file) override;

  // 0: the files offer no bulk access, so searches take the plain read path. Else their scans
  // have this Window and look through the system file's own scan.
  std::size_t scan_window = 0;
  std::size_t scan_alignment = 1;  // the Alignment their scans ask for

  Faults faults;
  std::vector<ReadRecord> reads;
  std::vector<ScanRecord> scans;
  int scan_ends = 0;
  int opens = 0;
  int size_queries = 0;
  std::string last_name;
};

}  // namespace testsupport
