#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "patchfile/patch_file.h"
#include "patchfile/support/scripted_files.h"
#include "support/chunked_search_model.h"
#include "support/memory_target.h"
#include "support/temp_dir.h"

namespace patchfile {
namespace {

using testsupport::Bytes;
using testsupport::ChunkStarts;
using testsupport::ReadRecord;

// What the search finds and reads, by the model.
struct Expected {
  bool found = false;
  std::int64_t pos = 0;
  std::vector<ReadRecord> reads;
};

Expected Model(const Bytes& file, const Bytes& id, std::int64_t buf, std::int64_t start_ofs) {
  const testsupport::ModelSearch model = testsupport::ChunkedSearch(file, id, buf, start_ofs);
  Expected out{model.found, model.pos, {}};
  for (const testsupport::ModelRead& r : model.reads) out.reads.push_back({r.offset, r.count});
  return out;
}

enum class Files { kReal, kMemory };

class FindStringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

  // Runs FindString on a file with these bytes and gives what it found and read. With a
  // scan_window the file offers bulk access, and its scans are in scans_. Real files go
  // through the system's files (and their mapped scan); files in memory test the search
  // loop alone, fast enough for many thousands of cases.
  Expected Run(const Bytes& file, const Bytes& id, std::uint16_t buf, std::int64_t start_ofs,
               std::size_t scan_window = 0, Files files = Files::kReal) {
    testsupport::ScriptedOpener scripted;
    scripted.scan_window = scan_window;
    testsupport::MemoryTrace trace;
    testsupport::MemoryOpener in_memory(file, {.window = scan_window}, trace);
    if (files == Files::kReal) testsupport::WriteFile(path_, file);
    patchfile::TargetOpener& opener =
        files == Files::kReal ? static_cast<patchfile::TargetOpener&>(scripted) : in_memory;
    PatchFile target(opener);
    EXPECT_TRUE(target.Init(path_, kStampSystem, buf));
    Expected got;
    got.found = target.FindString(id.data(), static_cast<std::uint16_t>(id.size()), start_ofs);
    got.pos = target.FoundPos();
    EXPECT_EQ(target.TakeError(), 0);
    target.Done();
    const bool real = files == Files::kReal;
    got.reads = real ? scripted.reads : trace.reads;
    scans_ = real ? scripted.scans : trace.scans;
    scan_ends_ = real ? scripted.scan_ends : trace.scan_ends;
    EXPECT_EQ(real ? scripted.size_queries : trace.size_queries, 1);
    return got;
  }

  // Without a scan window the reads are the model's, one by one. With one, the first chunk
  // is read as before and the rest is scanned in place, as CheckScans describes.
  void Check(const Bytes& file, const Bytes& id, std::uint16_t buf, std::int64_t start_ofs,
             std::size_t scan_window, Files files) {
    const Expected want = Model(file, id, buf, start_ofs);
    const Expected got = Run(file, id, buf, start_ofs, scan_window, files);
    const std::string where = "size " + std::to_string(file.size()) + " buf " +
                              std::to_string(buf) + " id " + std::to_string(id.size()) +
                              " start_ofs " + std::to_string(start_ofs) + " window " +
                              std::to_string(scan_window);
    ASSERT_EQ(got.found, want.found) << where;
    ASSERT_EQ(got.pos, want.pos) << where;
    const bool scanned = scan_window > 0 && !id.empty() && want.reads.size() > 1;
    if (!scanned) {
      ASSERT_EQ(got.reads, want.reads) << where;
      ASSERT_TRUE(scans_.empty()) << where;
      return;
    }
    ASSERT_EQ(got.reads, std::vector<ReadRecord>{want.reads.front()}) << where;
    CheckScans(want, id.size(), buf, scan_window, where);
  }

  // The scans go down the file in windows: the first ends IdLen - 1 bytes above the first
  // chunk's start (an occurrence there was the first chunk's), each next one IdLen - 1 bytes
  // above the start of the one before, and none is longer than the window and a chunk. A
  // window is looked at again only from a higher start, when an occurrence was found in it.
  // Nothing found: the windows reach the start of the file, each scanned once. Found: the
  // last find that found something is the answer. The scan is ended once.
  void CheckScans(const Expected& want, std::size_t id_len, std::uint16_t buf,
                  std::size_t scan_window, const std::string& where) {
    const auto& scans = scans_;
    const auto len = static_cast<std::int64_t>(id_len);
    ASSERT_FALSE(scans.empty()) << where;
    std::int64_t window_to = want.reads.front().offset + len - 1, window_from = -1;
    for (std::size_t i = 0; i < scans.size(); ++i) {
      const testsupport::ScanRecord& s = scans[i];
      const bool again = i > 0 && s.to == scans[i - 1].to;
      if (again) {
        ASSERT_GE(scans[i - 1].at, 0) << where;
        ASSERT_GT(s.from, scans[i - 1].from) << where;
      } else {
        ASSERT_EQ(s.to, window_to) << where << " scan " << i;
        window_from = s.from;
        window_to = s.from + len - 1;
      }
      ASSERT_GE(s.from, window_from) << where;
      ASSERT_LE(s.to - s.from, static_cast<std::int64_t>(scan_window) + buf) << where;
    }
    if (want.found) {
      // The last find of the last window, unless a look higher up found nothing more.
      const auto& last = scans.back().at >= 0 ? scans.back() : scans[scans.size() - 2];
      ASSERT_EQ(last.at, want.pos) << where;
    } else {
      ASSERT_EQ(window_from, 0) << where;
      for (const auto& s : scans) ASSERT_EQ(s.at, -1) << where;
    }
    ASSERT_EQ(scan_ends_, 1) << where;
  }

  testsupport::TempDir dir_;
  std::string path_ = dir_.Sub("TARGET.BIN");
  std::vector<testsupport::ScanRecord> scans_;
  int scan_ends_ = 0;
};

// Filler and ID come from the same three letters, so near-misses are everywhere.
Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
  Bytes out(n);
  std::uniform_int_distribution<int> letter('a', 'c');
  for (auto& b : out) b = static_cast<std::uint8_t>(letter(rng));
  return out;
}

void Put(Bytes& file, const Bytes& id, std::int64_t at) {
  if (at >= 0 &&
      at + static_cast<std::int64_t>(id.size()) <= static_cast<std::int64_t>(file.size())) {
    std::copy(id.begin(), id.end(), file.begin() + at);
  }
}

// Reads into the buffer, then bulk access with windows of one chunk each, of a few chunks and
// of the whole file.
constexpr std::size_t kScanWindows[] = {0, 1, 5000, std::size_t{1} << 20};

TEST_F(FindStringTest, AgreesWithTheModelOnGeneratedFiles) {
  std::mt19937 rng(20240601);
  const std::size_t sizes[] = {0,    5,    20,   21,   22,   511,  512,   4075,  4095,
                               4096, 4097, 4117, 4118, 8150, 8271, 12241, 16384, 40000};
  const std::uint16_t bufs[] = {4096, 512, 777};
  const std::size_t id_lens[] = {21, 1, 2, 0, 300};
  const std::int64_t start_ofs_values[] = {0, 100, 4096, 50000, -7};
  int cases = 0;
  for (std::size_t size : sizes) {
    for (std::uint16_t buf : bufs) {
      for (std::size_t id_len : id_lens) {
        const Bytes id = RandomBytes(rng, id_len);
        for (std::int64_t start_ofs : start_ofs_values) {
          const auto starts = ChunkStarts(size, id_len, buf, start_ofs);
          const auto len = static_cast<std::int64_t>(id_len);
          // Nothing placed; one at random; two at random; one straddling each chunk start
          // (and one right at it); one at the very end.
          for (int variant = 0; variant < 5; ++variant) {
            Bytes file = RandomBytes(rng, size);
            std::uniform_int_distribution<std::int64_t> any(
                0, std::max<std::int64_t>(0, static_cast<std::int64_t>(size) - 1));
            if (variant >= 1) Put(file, id, any(rng));
            if (variant >= 2) Put(file, id, any(rng));
            if (variant == 3) {
              std::uniform_int_distribution<std::int64_t> back(0, std::max<std::int64_t>(len, 1));
              for (std::int64_t s : starts) Put(file, id, s - back(rng));
            }
            if (variant == 4) Put(file, id, static_cast<std::int64_t>(size) - len);
            for (std::size_t window : kScanWindows) {
              Check(file, id, buf, start_ofs, window, Files::kMemory);
              if (HasFatalFailure()) return;
            }
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_GT(cases, 1000);
}

// Every offset across the first chunk starts of the sizes that the chunk arithmetic makes
// tricky, with the ID the driver uses (21 bytes) and the default buffer.
TEST_F(FindStringTest, AgreesWithTheModelForEveryOffsetAcrossChunkStarts) {
  std::mt19937 rng(7);
  const Bytes id = RandomBytes(rng, 21);
  for (std::size_t size : {std::size_t{4097}, std::size_t{8271}, std::size_t{12241}}) {
    const Bytes filler = RandomBytes(rng, size);
    for (std::int64_t s : ChunkStarts(size, 21, kDefaultBufSize, 0)) {
      for (std::int64_t at = s - 22; at <= s + 1; ++at) {
        Bytes file = filler;
        Put(file, id, at);
        for (std::size_t window : kScanWindows) {
          Check(file, id, kDefaultBufSize, 0, window, Files::kMemory);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// A sample of the same through the system's files: reads into the buffer, and the mapped scan
// with windows of a few chunks and of its own size.
TEST_F(FindStringTest, AgreesWithTheModelThroughTheSystemsFiles) {
  std::mt19937 rng(1811);
  for (std::size_t size :
       {std::size_t{4097}, std::size_t{8271}, std::size_t{40000}, std::size_t{300001}}) {
    for (std::size_t id_len : {std::size_t{21}, std::size_t{1}}) {
      const Bytes id = RandomBytes(rng, id_len);
      const auto starts = ChunkStarts(size, id_len, kDefaultBufSize, 0);
      std::uniform_int_distribution<std::size_t> pick(0, starts.size() - 1);
      std::uniform_int_distribution<std::int64_t> any(0, static_cast<std::int64_t>(size) - 1);
      // Nothing placed; one at random; one straddling a chunk start; two at random.
      for (int variant = 0; variant < 4; ++variant) {
        Bytes file = RandomBytes(rng, size);
        if (variant == 1 || variant == 3) Put(file, id, any(rng));
        if (variant == 2) Put(file, id, starts[pick(rng)] - static_cast<std::int64_t>(id_len) / 2);
        if (variant == 3) Put(file, id, any(rng));
        for (std::size_t window : {std::size_t{0}, std::size_t{5000}, host::kDefaultScanWindow}) {
          Check(file, id, kDefaultBufSize, 0, window, Files::kReal);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

Bytes Id21() {
  Bytes id(21);
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>('A' + i);
  return id;
}

struct ChunkCase {
  std::size_t size;
  std::vector<std::int64_t> at;  // occurrences of the ID
  std::int64_t start_ofs;
  bool found;
  std::int64_t pos;
  std::vector<ReadRecord> reads;  // empty: not checked
};

// The chunk positions and winners worked out by hand (buffer 4096, ID 21, Step 4075).
TEST_F(FindStringTest, VisitsTheChunksWorkedOutByHand) {
  const std::vector<ChunkCase> cases = {
      {0, {}, 0, false, 0, {{0, 0}}},
      {20, {}, 0, false, 0, {{0, 20}}},
      {4096, {}, 0, false, 0, {{0, 4096}}},
      {4097, {}, 0, false, 0, {{1, 4096}, {0, 1}}},
      {4097, {0}, 0, true, 0, {{1, 4096}, {0, 1}}},
      {12241, {}, 0, false, 0, {{8145, 4096}, {4070, 4075}, {0, 4070}}},
      {12241, {4060}, 0, true, 4060, {{8145, 4096}, {4070, 4075}, {0, 4070}}},
      {8271, {}, 0, false, 0, {{4175, 4096}, {100, 4075}, {0, 100}}},
      // Two in the last 4096 bytes: the lower one; one there and one before: the one there.
      {10000, {6000, 9000}, 0, true, 6000, {{5904, 4096}}},
      {10000, {100, 9000}, 0, true, 9000, {{5904, 4096}}},
      // Beginning 1 to 20 bytes before the first chunk: found whole in the second step.
      {10000, {5904 - 1}, 0, true, 5903, {{5904, 4096}, {1829, 4075}}},
      {10000, {5904 - 20}, 0, true, 5884, {{5904, 4096}, {1829, 4075}}},
      {10000, {5904}, 0, true, 5904, {{5904, 4096}}},
      // Leaving out the last 100 bytes: a match reaching into them is not found.
      {20000, {20000 - 110}, 100, false, 0, {}},
      {20000, {20000 - 121}, 100, true, 20000 - 121, {}},
      // A short file with bytes left out: the first chunk stops before them too.
      {1000, {990 - 21 + 5}, 10, false, 0, {{0, 990}}},
  };
  const Bytes id = Id21();
  for (const ChunkCase& c : cases) {
    Bytes file(c.size, '.');
    for (std::int64_t at : c.at) Put(file, id, at);
    const Expected got = Run(file, id, kDefaultBufSize, c.start_ofs);
    EXPECT_EQ(got.found, c.found) << c.size;
    EXPECT_EQ(got.pos, c.pos) << c.size;
    if (!c.reads.empty()) {
      EXPECT_EQ(got.reads, c.reads) << c.size;
    }
  }
}

// A cancel check that asks for the end at its asks-th question.
class CancelAt : public SearchCancel {
 public:
  explicit CancelAt(int asks) : asks_(asks) {}
  bool Requested() override { return ++asked_ >= asks_; }
  int asked_ = 0;

 private:
  int asks_;
};

// A Break ends the search before the next window, whichever chunk source it reads and in
// whatever order; a check that never asks leaves the search as the model has it.
TEST_F(FindStringTest, ACancelEndsTheSearchBeforeTheNextWindow) {
  const Bytes id = Id21();
  Bytes file(200'000, '.');
  Put(file, id, 10);
  const testsupport::ModelSearch want = testsupport::ChunkedSearch(file, id, kDefaultBufSize, 0);
  // No bulk access, windows one at a time, and sweeps of several (a Break ends a sweep too).
  for (const testsupport::ScanLayout layout :
       {testsupport::ScanLayout{}, testsupport::ScanLayout{.window = 5000},
        testsupport::ScanLayout{.window = 5000, .longest_sweep = 80000},
        testsupport::ScanLayout{.window = 5000, .longest_sweep = 80000, .streams = 2}}) {
    const std::size_t window = layout.window;
    for (int asks : {1, 3, 4, 1'000'000}) {
      testsupport::MemoryTrace trace;
      testsupport::MemoryOpener opener(file, layout, trace);
      CancelAt cancel(asks);
      PatchFile target(opener);
      ASSERT_TRUE(target.Init(path_, kStampSystem));
      target.SetSearchCancel(&cancel);
      const bool found = target.FindString(id.data(), 21, 0);
      const std::string where = "window " + std::to_string(window) + " sweep " +
                                std::to_string(layout.longest_sweep) + " streams " +
                                std::to_string(layout.streams) + " asks " + std::to_string(asks);
      if (asks == 1'000'000) {
        EXPECT_TRUE(found) << where;
        EXPECT_EQ(target.FoundPos(), want.pos) << where;
        EXPECT_FALSE(target.SearchCancelled()) << where;
        EXPECT_EQ(target.TakeError(), 0) << where;
        continue;
      }
      EXPECT_EQ(cancel.asked_, asks) << where;
      EXPECT_FALSE(found) << where;
      EXPECT_TRUE(target.SearchCancelled()) << where;
      EXPECT_EQ(target.TakeError(), kIoErrorOffset + EINTR) << where;
      // The first chunk, then one window for each question answered "go on".
      const std::size_t windows = window == 0 ? trace.reads.size() - 1 : trace.scans.size();
      EXPECT_EQ(windows, static_cast<std::size_t>(asks - 1)) << where;
      // The next search starts afresh.
      target.SetSearchCancel(nullptr);
      EXPECT_TRUE(target.FindString(id.data(), 21, 0)) << where;
      EXPECT_FALSE(target.SearchCancelled()) << where;
      target.Done();
    }
  }
}

TEST_F(FindStringTest, AnIdSplitAcrossChunksIsNotJoined) {
  const Bytes id = Id21();
  // The head of the ID where the second chunk ends, its tail where the last one's kept bytes
  // stand; and the head at the end of those kept bytes with its tail where the second chunk's
  // bytes lie behind them in the buffer after the last, short read (file offset 221).
  for (std::int64_t tail_at : {100, 221}) {
    Bytes file(8271, '.');
    const std::int64_t head_at = tail_at == 100 ? 4065 : 111;
    std::copy(id.begin(), id.begin() + 10, file.begin() + head_at);
    std::copy(id.begin() + 10, id.end(), file.begin() + tail_at);
    EXPECT_FALSE(Run(file, id, kDefaultBufSize, 0).found) << head_at;
  }
}

TEST_F(FindStringTest, ReadsEveryByteOnceWhenNothingIsFound) {
  const std::size_t size = 1'000'003;
  const Bytes file(size, '.');
  for (const Bytes& id : {Id21(), Bytes{}}) {  // an empty ID is never found either
    const Expected got = Run(file, id, kDefaultBufSize, 0);
    EXPECT_FALSE(got.found);
    std::int64_t next_end = static_cast<std::int64_t>(size);
    for (const ReadRecord& r : got.reads) {
      EXPECT_EQ(r.offset + static_cast<std::int64_t>(r.delivered), next_end);
      next_end = r.offset;
    }
    EXPECT_EQ(next_end, 0);
  }
}

// Looked at in place, the file below the first chunk is scanned once, window by window
// from the end down, each window sharing only IdLen - 1 bytes with the one above.
TEST_F(FindStringTest, ScansEveryByteOnceInPlaceWhenNothingIsFound) {
  const std::int64_t size = 1'000'003, window = 1 << 16;
  const Bytes id = Id21();
  const Expected got = Run(Bytes(size, '.'), id, kDefaultBufSize, 0, window);
  EXPECT_FALSE(got.found);
  EXPECT_EQ(got.reads, (std::vector<ReadRecord>{{size - 4096, 4096}}));
  std::int64_t next_to = size - 4096 + 20, covered = 0;
  for (const testsupport::ScanRecord& s : scans_) {
    EXPECT_EQ(s.to, next_to);
    EXPECT_EQ(s.at, -1);
    EXPECT_LE(s.to - s.from, window + 20);
    covered += s.to - s.from - 20;
    next_to = s.from + 20;
  }
  EXPECT_EQ(next_to, 20);  // the last window began at offset 0
  EXPECT_EQ(covered + 20, size - 4096 + 20);
  EXPECT_EQ(scan_ends_, 1);
}

TEST_F(FindStringTest, AMatchInTheLastBufferCostsOneRead) {
  const Bytes id = Id21();
  Bytes file(1'000'000, '.');
  Put(file, id, 1'000'000 - 4096);
  for (std::size_t window : {std::size_t{0}, host::kDefaultScanWindow}) {
    const Expected got = Run(file, id, kDefaultBufSize, 0, window);
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.pos, 1'000'000 - 4096);
    EXPECT_EQ(got.reads.size(), 1u);
    EXPECT_TRUE(scans_.empty());
  }
}

TEST_F(FindStringTest, EveryCallStartsAfresh) {
  const Bytes id = Id21();
  Bytes file(30000, '.');
  Put(file, id, 50);
  testsupport::WriteFile(path_, file);
  host::PosixTargetOpener system_files;
  PatchFile target(system_files);
  ASSERT_TRUE(target.Init(path_, kStampSystem));
  ASSERT_TRUE(target.FindString(id.data(), 21, 0));
  ASSERT_TRUE(target.FindString(id.data(), 21, 0));
  EXPECT_EQ(target.FoundPos(), 50);
  const Bytes other = testsupport::ToBytes("absent-absent-absent!");
  EXPECT_FALSE(target.FindString(other.data(), 21, 0));
  EXPECT_EQ(target.TakeError(), 0);
  EXPECT_EQ(target.FoundPos(), 0);
  target.Done();
}

}  // namespace
}  // namespace patchfile
