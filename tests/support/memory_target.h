#pragma once
// A target file held in memory behind the file object's seam, for the search's tests and its
// fuzzer: it sees every read and every FindFirst of its scans, and offers bulk access through
// windows of a given size, alignment, longest sweep and streams (or none).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "patchfile/target_file.h"

namespace testsupport {

// One read as the file layer saw it.
struct ReadRecord {
  std::int64_t offset;
  std::size_t delivered;
  bool operator==(const ReadRecord&) const = default;
};

// One FindFirst of a scan as the file layer saw it, with its answer.
struct ScanRecord {
  std::int64_t from;
  std::int64_t to;
  std::int64_t at;
  bool operator==(const ScanRecord&) const = default;
};

// The bulk access a file in memory offers: FileScan's Window(), Alignment(), LongestSweep()
// (0: the window) and Streams(); a window of 0 offers none.
struct ScanLayout {
  std::size_t window = 0;
  std::size_t alignment = 1;
  std::size_t longest_sweep = 0;
  int streams = 1;
};

// What the search did to a file in memory.
struct MemoryTrace {
  std::vector<ReadRecord> reads;
  std::vector<ScanRecord> scans;
  int scans_started = 0;
  int scan_ends = 0;
  int size_queries = 0;
};

// Bulk access to bytes in memory. A request is recorded before it is judged, so that checks
// afterwards see every one, even one outside the file (searched where it meets the file).
class MemoryScan final : public patchfile::FileScan {
 public:
  MemoryScan(const std::vector<std::uint8_t>& data, ScanLayout layout, MemoryTrace& trace)
      : data_(data), layout_(layout), trace_(trace) {
    ++trace_.scans_started;
  }
  ~MemoryScan() override { ++trace_.scan_ends; }

  std::size_t Window() const override { return layout_.window; }
  std::size_t Alignment() const override { return layout_.alignment; }
  std::size_t LongestSweep() const override {
    return layout_.longest_sweep == 0 ? layout_.window : layout_.longest_sweep;
  }
  int Streams() const override { return layout_.streams; }
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override {
    at = -1;
    trace_.scans.push_back({from, to, -1});
    if (from < 0) return EINVAL;
    const auto size = static_cast<std::int64_t>(data_.size());
    const auto* const n = static_cast<const std::uint8_t*>(needle);
    const std::int64_t lo = std::min(from, size);
    const std::int64_t hi = std::clamp(to, lo, size);
    if (len == 0 || hi - lo < static_cast<std::int64_t>(len)) return 0;
    const auto hit = std::search(data_.begin() + lo, data_.begin() + hi, n, n + len);
    if (hit != data_.begin() + hi) at = hit - data_.begin();
    trace_.scans.back().at = at;
    return 0;
  }

 private:
  const std::vector<std::uint8_t>& data_;
  const ScanLayout layout_;
  MemoryTrace& trace_;
};

// A read-only file in memory; a window of 0 offers no bulk access.
class MemoryFile final : public patchfile::TargetFile {
 public:
  MemoryFile(const std::vector<std::uint8_t>& data, ScanLayout layout, MemoryTrace& trace)
      : data_(data), layout_(layout), trace_(trace) {}

  int Size(std::int64_t& size) override {
    ++trace_.size_queries;
    size = static_cast<std::int64_t>(data_.size());
    return 0;
  }
  int ReadAt(std::int64_t offset, void* out, std::size_t count, std::size_t& done) override {
    done = 0;
    if (offset < 0) return EINVAL;
    const auto size = static_cast<std::int64_t>(data_.size());
    if (offset < size) {
      done = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(count), size - offset));
      std::memcpy(out, data_.data() + offset, done);
    }
    trace_.reads.push_back({offset, done});
    return 0;
  }
  int WriteAt(std::int64_t, const void*, std::size_t, std::size_t& done) override {
    done = 0;
    return EROFS;
  }
  int Sync() override { return 0; }
  int GetModTime(patchfile::FileTime& time) override {
    time = {};
    return 0;
  }
  int SetModTime(const patchfile::FileTime&) override { return 0; }
  int Close() override { return 0; }
  std::unique_ptr<patchfile::FileScan> StartScan() override {
    if (layout_.window == 0) return nullptr;
    return std::make_unique<MemoryScan>(data_, layout_, trace_);
  }

 private:
  const std::vector<std::uint8_t>& data_;
  const ScanLayout layout_;
  MemoryTrace& trace_;
};

// Opens every name as the one file in memory.
class MemoryOpener final : public patchfile::TargetOpener {
 public:
  MemoryOpener(const std::vector<std::uint8_t>& data, ScanLayout layout, MemoryTrace& trace)
      : data_(data), layout_(layout), trace_(trace) {}
  int Open(std::string_view, patchfile::Access,
           std::unique_ptr<patchfile::TargetFile>& file) override {
    file = std::make_unique<MemoryFile>(data_, layout_, trace_);
    return 0;
  }

 private:
  const std::vector<std::uint8_t>& data_;
  const ScanLayout layout_;
  MemoryTrace& trace_;
};

}  // namespace testsupport
