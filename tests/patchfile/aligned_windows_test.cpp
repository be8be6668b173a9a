// Windows that start just below the multiples of a scan's alignment share out the chunks
// differently from windows of a fixed count of chunks; the winner must stay the chunked
// search's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "patchfile/patch_file.h"
#include "support/chunked_search_model.h"
#include "support/memory_target.h"
#include "support/temp_dir.h"

namespace patchfile {
namespace {

using testsupport::Bytes;

using Layout = testsupport::ScanLayout;

class AlignedWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

  // FindString with bulk access through windows of this layout, against the model; and the
  // scans' shape: only the first chunk read, no scan longer than the window (or one chunk,
  // which a window always holds) and the overlap.
  void Check(const Bytes& file, const Bytes& id, std::uint16_t buf, Layout layout) {
    const testsupport::ModelSearch want = testsupport::ChunkedSearch(file, id, buf, 0);
    trace_ = testsupport::MemoryTrace();
    testsupport::MemoryOpener opener(file, layout, trace_);
    PatchFile target(opener);
    ASSERT_TRUE(target.Init(path_, kStampSystem, buf));
    const bool found = target.FindString(id.data(), static_cast<std::uint16_t>(id.size()), 0);
    const std::string where =
        "size " + std::to_string(file.size()) + " buf " + std::to_string(buf) + " id " +
        std::to_string(id.size()) + " window " + std::to_string(layout.window) + " alignment " +
        std::to_string(layout.alignment) + " sweep " + std::to_string(layout.longest_sweep);
    ASSERT_EQ(found, want.found) << where;
    ASSERT_EQ(target.FoundPos(), want.pos) << where;
    ASSERT_EQ(target.TakeError(), 0) << where;
    ASSERT_EQ(trace_.reads.size(), want.reads.size() > 1 ? 1u : want.reads.size()) << where;
    const auto len = static_cast<std::int64_t>(id.size());
    const std::int64_t most = std::max<std::int64_t>(layout.window, buf - len) + len - 1;
    for (const testsupport::ScanRecord& s : trace_.scans) {
      ASSERT_LE(s.to - s.from, most) << where;
    }
    target.Done();
  }

  testsupport::TempDir dir_;
  std::string path_ = dir_.Sub("TARGET.BIN");
  testsupport::MemoryTrace trace_;
};

// Filler and IDs from three letters, so that near-misses are everywhere.
Bytes Letters(std::mt19937& rng, std::size_t n) {
  Bytes out(n);
  std::generate(out.begin(), out.end(), [&] { return static_cast<std::uint8_t>('a' + rng() % 3); });
  return out;
}

// Windows a little over the alignment, several alignments to a window, an alignment the
// window cannot reach past, and one that is no multiple of the step; each in windows one at
// a time, and in sweeps of several (up to 4 and up to 16 windows, and a longest sweep no
// multiple of the window), looked at in one part, two (the mapped scan's own layout: a window
// of three alignments, and 64 of them a sweep) or three side by side.
constexpr Layout kLayouts[] = {
    {5000, 2048},           {9000, 4096},           {3000, 8192},
    {4100, 1000},           {5000, 2048, 80000},    {9000, 4096, 36000},
    {3000, 8192, 10000},    {4100, 1000, 30000},    {6200, 2048, 400000, 2},
    {5000, 2048, 80000, 3}, {4100, 1000, 30000, 2},
};

// Occurrences around chunk starts and around the multiples of the alignment, where windows
// now begin and end, one or two at a time.
TEST_F(AlignedWindowsTest, AgreeWithTheModel) {
  std::mt19937 rng(5150);
  for (std::uint16_t buf : {std::uint16_t{512}, std::uint16_t{777}, std::uint16_t{4096}}) {
    for (std::size_t id_len : {std::size_t{21}, std::size_t{1}, std::size_t{2}, std::size_t{300}}) {
      const Bytes id = Letters(rng, id_len);
      for (std::size_t size : {std::size_t{9000}, std::size_t{30011}, std::size_t{65536}}) {
        const auto starts = testsupport::ChunkStarts(size, id_len, buf, 0);
        for (const Layout layout : kLayouts) {
          std::vector<std::int64_t> edges(starts.begin(), starts.end());
          for (std::int64_t a = 0; a < static_cast<std::int64_t>(size);
               a += static_cast<std::int64_t>(layout.alignment)) {
            edges.push_back(a);
          }
          std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
          std::uniform_int_distribution<std::int64_t> near(-static_cast<std::int64_t>(id_len) - 1,
                                                           static_cast<std::int64_t>(id_len) + 1);
          for (int variant = 0; variant < 12; ++variant) {
            Bytes file = Letters(rng, size);
            for (int k = 0; k < (variant > 6 ? 2 : variant > 0 ? 1 : 0); ++k) {
              const std::int64_t at = std::clamp<std::int64_t>(
                  edges[pick(rng)] + near(rng), 0, static_cast<std::int64_t>(size - id_len));
              std::copy(id.begin(), id.end(), file.begin() + at);
            }
            Check(file, id, buf, layout);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// With nothing to find, every window but the last begins at the chunk start just below a
// multiple of the alignment, and the windows cover the file below the first chunk once.
TEST_F(AlignedWindowsTest, WindowsBeginJustBelowTheAlignedOffsets) {
  const Bytes id = testsupport::ToBytes("WinColors Config Area");
  const std::int64_t size = 200'000, step = 4096 - 21;
  for (const Layout layout : {Layout{5000, 2048}, Layout{9000, 4096}}) {
    Check(Bytes(size, '.'), id, 4096, layout);
    if (HasFatalFailure()) return;
    const auto alignment = static_cast<std::int64_t>(layout.alignment);
    std::int64_t next_to = size - 4096 + 20;
    for (const testsupport::ScanRecord& s : trace_.scans) {
      EXPECT_EQ(s.to, next_to);
      EXPECT_EQ(s.at, -1);
      if (s.from > 0) {
        const std::int64_t above = (s.from + alignment - 1) / alignment * alignment;
        EXPECT_LT(above - s.from, step) << s.from << " alignment " << alignment;
      }
      next_to = s.from + 20;
    }
    EXPECT_EQ(next_to, 20) << "the last window began at offset 0";
  }
}

// Sweeps are the same windows in another order: 1, 4, 16, then 16 a sweep (the longest sweep
// holds 16), the sweeps from the end down, each sweep's in parts side by side (as many as
// asked for and it has windows), each part from its lowest window up, a window of each in
// turn.
TEST_F(AlignedWindowsTest, SweepsLookUpwardsInPartsAndGrowFourfold) {
  const Bytes id = testsupport::ToBytes("WinColors Config Area");
  const Bytes file(400'000, '.');
  Check(file, id, 4096, {5000, 2048});
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<testsupport::ScanRecord> downwards = trace_.scans;
  for (int streams : {1, 2, 3}) {
    Check(file, id, 4096, {5000, 2048, 80000, streams});
    ASSERT_FALSE(HasFatalFailure());
    std::vector<testsupport::ScanRecord> want;
    std::size_t next = 0;  // the first window of the next sweep, counted from the end
    for (std::size_t windows = 1; next < downwards.size();
         windows = std::min<std::size_t>(windows * 4, 16)) {
      const std::size_t n = std::min(windows, downwards.size() - next);
      const std::size_t parts = std::min<std::size_t>(streams, n);
      // Counted from the sweep's lowest window, part p holds [p * n / parts, (p + 1) * n / parts).
      for (std::size_t k = 0; k < (n + parts - 1) / parts; ++k) {
        for (std::size_t p = 0; p < parts; ++p) {
          const std::size_t b = p * n / parts + k;
          if (b < (p + 1) * n / parts) want.push_back(downwards[next + n - 1 - b]);
        }
      }
      next += n;
    }
    EXPECT_EQ(trace_.scans, want) << streams << " streams";
  }
}

}  // namespace
}  // namespace patchfile
