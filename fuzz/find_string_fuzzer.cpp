// FindString against the plain reading of the chunked backward search, on files, buffer
// sizes, IDs and StartOfs values drawn from the input. The file lives in memory behind the
// opener seam, which records every read and, when it offers bulk access with a window size,
// alignment, longest sweep and streams from the input, every FindFirst asked of it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "patchfile/patch_file.h"
#include "support/chunked_search_model.h"
#include "support/memory_target.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// The windowed path: the first chunk is read, the rest is looked at through FindFirst in
// windows of whole chunks that share the IdLen - 1 bytes a straddling occurrence needs.
void CheckWindows(const testsupport::MemoryTrace& trace, const std::vector<std::uint8_t>& reads,
                  std::size_t window, std::int64_t buf, std::int64_t len, std::int64_t first,
                  std::int64_t end, bool found) {
  Require(trace.scans_started == trace.scan_ends, "the scan is ended on return");
  Require(std::all_of(reads.begin(), reads.begin() + first, [](std::uint8_t n) { return n == 0; }),
          "only the first chunk is read");
  const std::int64_t step = buf - len;
  // A window holds at least one chunk, so a tiny window still moves by whole steps.
  const std::uint64_t most = std::max<std::uint64_t>(window, static_cast<std::uint64_t>(step));
  for (const testsupport::ScanRecord& r : trace.scans) {
    Require(r.from >= 0 && r.to <= end, "a window request within the searched part");
    Require(r.to - r.from >= len, "a window request with room for the ID");
    Require(static_cast<std::uint64_t>(r.to - len + 1 - r.from) <= most,
            "a window request within the window size");
  }
  if (found) return;
  // An absent ID: each place it could start is looked at exactly once, in the first chunk or
  // in one window.
  std::vector<std::uint8_t> starts(static_cast<std::size_t>(end - len + 1), 0);
  auto mark = [&](std::int64_t lo, std::int64_t hi) {  // starts lo..hi
    for (std::int64_t o = lo; o <= hi; ++o) {
      std::uint8_t& n = starts[static_cast<std::size_t>(o)];
      if (n < 255) ++n;
    }
  };
  mark(first, end - len);
  for (const testsupport::ScanRecord& r : trace.scans) mark(r.from, r.to - len);
  Require(std::all_of(starts.begin(), starts.end(), [](std::uint8_t n) { return n >= 1; }),
          "an absent ID is looked for at every place before StartOfs");
  Require(std::all_of(starts.begin(), starts.end(), [](std::uint8_t n) { return n <= 1; }),
          "no place looked at twice for an absent ID");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Mostly small buffers, so that a file spans many chunks; now and then the largest.
  std::uint16_t buf = 65535;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      break;
    case 1:
    case 2:
      buf = in.ConsumeIntegralInRange<std::uint16_t>(512, 8192);
      break;
    default:
      buf = in.ConsumeIntegralInRange<std::uint16_t>(512, 1100);
      break;
  }
  const auto id_len = in.ConsumeIntegralInRange<std::uint16_t>(
      0, static_cast<std::uint16_t>(std::min<int>(buf - 1, in.ConsumeBool() ? 40 : 700)));
  // A small alphabet makes near-misses and overlapping occurrences common.
  const int letters = in.ConsumeIntegralInRange<int>(1, 4);
  auto letter = [&](std::uint8_t b) { return static_cast<std::uint8_t>('a' + b % letters); };

  Bytes id(id_len);
  for (auto& b : id) b = letter(in.ConsumeIntegral<std::uint8_t>());
  const auto file_size =
      in.ConsumeIntegralInRange<std::size_t>(0, (buf > 8192 ? 2u : 5u) * buf + 64);
  Bytes file(file_size);
  std::uint32_t state = in.ConsumeIntegral<std::uint32_t>() | 1;
  for (auto& b : file) {  // xorshift: cheap filler that the input only seeds
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = letter(static_cast<std::uint8_t>(state >> 24));
  }

  std::int64_t start_ofs = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      break;
    case 1:
      start_ofs = in.ConsumeIntegralInRange<std::int64_t>(0, file_size + 8);
      break;
    case 2:
      start_ofs = in.ConsumeIntegralInRange<std::int64_t>(-1000, 1000);
      break;
    default:
      start_ofs = in.ConsumeIntegral<std::int64_t>();
      break;
  }

  // Occurrences, or parts of one, placed around the chunk starts where the search is most
  // likely to slip.
  const std::vector<std::int64_t> chunks =
      testsupport::ChunkStarts(file_size, id_len, buf, start_ofs);
  const int placed = in.ConsumeIntegralInRange<int>(0, 4);
  for (int k = 0; k < placed && id_len > 0; ++k) {
    const std::int64_t start = chunks[in.ConsumeIntegralInRange<std::size_t>(0, chunks.size() - 1)];
    const std::int64_t at =
        start - id_len + in.ConsumeIntegralInRange<std::int64_t>(0, 2 * id_len + 1);
    const std::int64_t from = in.ConsumeIntegralInRange<std::int64_t>(0, id_len - 1);
    const std::int64_t to =
        in.ConsumeBool() ? id_len : in.ConsumeIntegralInRange<std::int64_t>(from, id_len);
    for (std::int64_t j = from; j < to; ++j) {
      if (at + j >= 0 && at + j < static_cast<std::int64_t>(file_size))
        file[static_cast<std::size_t>(at + j)] = id[static_cast<std::size_t>(j)];
    }
  }

  // Last, so that inputs written before the file offered bulk access keep their meaning.
  // 0: the file offers no bulk access, so the search reads every chunk.
  std::size_t window = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0:
    case 1:
      break;
    case 2:
      window = in.ConsumeIntegralInRange<std::size_t>(1, 4);
      break;
    case 3:  // around whole multiples of the step between chunks
      window = std::size_t{in.ConsumeIntegralInRange<std::uint8_t>(1, 6)} * (buf - id_len) +
               in.ConsumeIntegralInRange<std::size_t>(0, 2);
      window = std::max<std::size_t>(window - 1, 1);
      break;
    case 4:
      window = in.ConsumeIntegralInRange<std::size_t>(1, 3u * buf);
      break;
    case 5:  // the whole file and more
      window =
          std::max<std::size_t>(file_size, 1) + in.ConsumeIntegralInRange<std::size_t>(0, 2u * buf);
      break;
    default:
      window = std::numeric_limits<std::size_t>::max();
      break;
  }

  // Later still: the windows' alignment (1: none), and sweeps of several windows, looked at
  // in parts side by side, each from its lowest window up.
  testsupport::ScanLayout layout{.window = window};
  if (window > 0 && window < (std::size_t{1} << 30)) {
    if (in.ConsumeBool()) layout.alignment = in.ConsumeIntegralInRange<std::size_t>(1, 3u * buf);
    if (in.ConsumeBool())
      layout.longest_sweep = window * in.ConsumeIntegralInRange<std::size_t>(1, 70);
    layout.streams = in.ConsumeIntegralInRange<int>(1, 5);
  }

  testsupport::MemoryTrace trace;
  testsupport::MemoryOpener opener(file, layout, trace);
  patchfile::PatchFile target(opener);
  Require(static_cast<bool>(target.Init("FUZZ.EXE", patchfile::kStampSystem, buf)),
          "Init succeeds");

  const testsupport::ModelSearch want = testsupport::ChunkedSearch(file, id, buf, start_ofs);
  const std::int64_t end = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(file_size) - std::max<std::int64_t>(start_ofs, 0), 0,
      static_cast<std::int64_t>(file_size));
  const std::int64_t first = chunks.front();  // where the first chunk's read begins
  // The later chunks go through the windows when the file offers them and the first chunk
  // holds no occurrence.
  const bool windowed = window > 0 && id_len > 0 && first > 0 && (!want.found || want.pos < first);
  // Twice: every search starts afresh, whatever the one before it did.
  for (int round = 0; round < 2; ++round) {
    trace = testsupport::MemoryTrace();
    const bool found = target.FindString(id.data(), id_len, start_ofs);
    // How often each byte was delivered by a read.
    std::vector<std::uint8_t> reads(file_size, 0);
    for (const testsupport::ReadRecord& r : trace.reads) {
      for (std::size_t i = 0; i < r.delivered; ++i) {
        std::uint8_t& n = reads[static_cast<std::size_t>(r.offset) + i];
        if (n < 255) ++n;
      }
    }
    Require(found == want.found, "found as the model");
    Require(target.FoundPos() == want.pos, "FoundPos as the model");
    Require(target.TakeError() == 0, "no error from a readable file");
    Require(std::all_of(reads.begin(), reads.end(), [](std::uint8_t n) { return n <= 1; }),
            "no byte read twice");
    Require(trace.scans.empty() != windowed, "windows used exactly when they serve");
    if (!windowed) {
      if (!found) {
        Require(
            std::all_of(reads.begin(), reads.begin() + end, [](std::uint8_t n) { return n == 1; }),
            "an absent ID is looked for in every byte before StartOfs");
      }
      continue;
    }
    CheckWindows(trace, reads, window, buf, id_len, first, end, found);
  }
  target.Done();
  Require(!target.HasBuffer() && !target.IsOpen(), "Done releases buffer and file");
  return 0;
}
