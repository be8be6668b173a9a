#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "patchfile/file_scan.h"

namespace host {

// The scan window of the system's files: large enough that mapping it costs little against
// looking at it, small enough to keep the mapped pages few.
inline constexpr std::size_t kDefaultScanWindow = std::size_t{4} << 20;
// How far below a scan the system's files fetch ahead, and in pieces of what size: a piece is
// mapped while it is fetched, so it counts in the resident set until it is let go.
inline constexpr std::int64_t kScanFetchAhead = std::int64_t{16} << 20;
inline constexpr std::size_t kScanFetchPiece = std::size_t{4} << 20;

// A read-only shared mapping of [offset, offset + length) of a file; offset is page-aligned.
// Mapped pages are the page cache's own, not heap memory.
class Mapping {
 public:
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { Reset(); }

  int Map(int fd, std::int64_t offset, std::size_t length);
  void Reset();
  bool Holds(std::int64_t from, std::int64_t to) const {
    return data_ != nullptr && from >= offset_ &&
           to <= offset_ + static_cast<std::int64_t>(length_);
  }
  const std::uint8_t* At(std::int64_t offset) const {
    return data_ + static_cast<std::size_t>(offset - offset_);
  }
  const std::uint8_t* Begin() const { return data_; }
  const std::uint8_t* End() const { return data_ + length_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::int64_t offset_ = 0;
  std::size_t length_ = 0;
};

class FetchAhead;

// The scan of the system's files: it looks at the bytes in windows of at most Window() (plus
// the needle's overlap less one), each mapped from the page its start lies in. Meanwhile the
// stretch below the lowest window so far is fetched ahead, where a backward scan goes next.
class MappedScan final : public patchfile::FileScan {
 public:
  // fd stays the file's; window is rounded up to whole pages. The file keeps the scan in
  // live while it lasts, so that closing or updating the file can end it.
  MappedScan(int fd, std::size_t window, MappedScan*& live);
  ~MappedScan() override;
  MappedScan(const MappedScan&) = delete;
  MappedScan& operator=(const MappedScan&) = delete;

  std::size_t Window() const override { return window_; }
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override;

  // Lets the window and the fetching ahead go for good: FindFirst fails with EBADF after it.
  void End();

 private:
  void LetGo();

  int fd_;
  std::size_t page_;
  std::size_t window_;
  MappedScan** live_;
  bool ended_ = false;
  Mapping mapping_;
  std::unique_ptr<FetchAhead> fetch_;
};

}  // namespace host
