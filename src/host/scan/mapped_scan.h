#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "patchfile/file_scan.h"
#include "patchfile/first_match.h"

namespace host {

// The page cache keeps a file that was read in one sweep in folios of up to this size; a
// mapping whose addresses stand to the file's offsets as whole folios do maps each with one
// fault, where otherwise every 64 KiB takes one.
inline constexpr std::size_t kLargeFolio = std::size_t{2} << 20;
// The scan window of the system's files: three large folios, and enough over them that a
// window of whole chunks reaches from just below one multiple of kLargeFolio to just below
// the third one on. The fewer windows, the less mapping; and the window stays within 8 MiB
// of the file mapped at once.
inline constexpr std::size_t kDefaultScanWindow = 3 * kLargeFolio + 16 * 1024;
// What one FindFirst of the system's files' scans should cover: a segment of the file between
// two multiples of this size, looked at from its start up in windows as above.
inline constexpr std::size_t kScanSegment = std::size_t{32} << 20;
// How far the search should go up the file through consecutive segments before it jumps back
// down (FileScan::LongestSweep). Where the page cache lacks the file, the kernel reads ahead
// of an upward scan, in large folios, as it does for cat; each jump down starts that reading
// afresh (32 MiB sweeps cost about a tenth over cat's time, 512 MiB ones nothing
// measurable), so that the scan needs no thread of its own to keep the disk busy.
inline constexpr std::size_t kScanLongestSweep = std::size_t{512} << 20;

// A read-only shared mapping of [offset, offset + length) of a file (offset page-aligned),
// inside address space it keeps reserved until it goes. Mapped pages are the page cache's
// own, not heap memory.
class Mapping {
 public:
  enum class Use {
    kLook,      // looked at: at an address with offset's remainder modulo kLargeFolio
    kLookRead,  // the same, its pages perhaps still on the disk: asked for in large folios,
                // which the kernel then reads ahead of the scan
  };
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping();

  int Map(int fd, std::int64_t offset, std::size_t length, Use use);
  // Lets the file's pages go; the address space stays reserved for the next Map.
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
  void Release();

  std::uint8_t* area_ = nullptr;  // the reserved address space
  std::size_t area_length_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::int64_t offset_ = 0;
  std::size_t length_ = 0;
};

// Whether the page cache holds every page of [offset, offset + length) of the file, length at
// most kScanSegment; false where the system cannot tell. It asks the kernel to count the
// cached pages where it can (several times faster than mincore's page by page answer), else
// mincore; kMincore asks mincore only, for tests of kernels without the count.
enum class CacheQuery { kBest, kMincore };
bool PageCacheHolds(int fd, std::int64_t offset, std::size_t length,
                    CacheQuery query = CacheQuery::kBest);

// The scan of the system's files: each FindFirst (of a segment, Window()) looks at the bytes
// from the start up in windows of at most the window given (plus the needle's overlap less
// one), each mapped from the page its start lies in and, past the first, starting on a
// large folio's boundary. Where the page cache lacks part of a segment, its windows ask for
// large folios, and the kernel reads the file ahead of them. It runs on the caller's thread
// alone.
class MappedScan final : public patchfile::FileScan {
 public:
  // fd stays the file's; window (the mapped window) is rounded up to whole pages. The file
  // keeps the scan in live while it lasts, so that closing or updating the file can end it.
  MappedScan(int fd, std::size_t window, MappedScan*& live);
  ~MappedScan() override;
  MappedScan(const MappedScan&) = delete;
  MappedScan& operator=(const MappedScan&) = delete;

  std::size_t Window() const override { return std::max(kScanSegment, window_); }
  std::size_t LongestSweep() const override { return std::max(kScanLongestSweep, Window()); }
  std::size_t Alignment() const override { return kScanSegment; }
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override;

  // Lets the window go for good: FindFirst fails with EBADF after it.
  void End();
  // Whether the scan found part of the file missing from the page cache, and so asks for it
  // in large folios.
  bool ReadsFromDisk() const { return reads_from_disk_; }

 private:
  // Whether the page cache lacks part of [from, to).
  bool Uncached(std::int64_t from, std::int64_t to) const;

  int fd_;
  std::size_t page_;
  std::size_t window_;
  MappedScan** live_;
  patchfile::MatchWay way_;
  bool ended_ = false;
  Mapping mapping_;
  bool reads_from_disk_ = false;
};

}  // namespace host
