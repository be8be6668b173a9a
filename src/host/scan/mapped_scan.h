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
// How the search should go over the system's files (FileScan::LongestSweep and Streams):
// upwards in sweeps of up to this many bytes, each in two parts side by side, a window of
// each in turn. Where the page cache lacks the file, the kernel reads ahead of each part's
// upward scan in large folios, as it does for cat, and two parts keep more reads in flight
// than one; each jump down starts that reading afresh, so sweeps are long. The scan needs no
// thread of its own to keep the disk busy.
inline constexpr std::size_t kScanLongestSweep = std::size_t{384} << 20;
inline constexpr int kScanStreams = 2;
// The most one question to the page cache covers.
inline constexpr std::size_t kCacheQueryMost = std::size_t{32} << 20;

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
// most kCacheQueryMost; false where the system cannot tell. It asks the kernel to count the
// cached pages where it can (several times faster than mincore's page by page answer), else
// mincore; kMincore asks mincore only, for tests of kernels without the count.
enum class CacheQuery { kBest, kMincore };
bool PageCacheHolds(int fd, std::int64_t offset, std::size_t length,
                    CacheQuery query = CacheQuery::kBest);

// The scan of the system's files: each FindFirst (of a window, Window(), or more) looks at the
// bytes from the start up in windows of at most the window given (plus the needle's overlap
// less one), each mapped from the page its start lies in and, past the first, starting on a
// large folio's boundary. Where the page cache lacks part of a stretch, its windows ask for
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

  std::size_t Window() const override { return window_; }
  std::size_t Alignment() const override { return kLargeFolio; }
  std::size_t LongestSweep() const override { return std::max(kScanLongestSweep, window_); }
  int Streams() const override { return kScanStreams; }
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
