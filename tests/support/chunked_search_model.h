#pragma once
// The backward search for an ID written the plain way, over a file held in memory: chunk by
// chunk from the end of the file towards its start, with one buffer that holds the chunk being
// searched. The unit tests and the fuzzer check the real search against it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// One read of the search: the new bytes a chunk brings into the buffer.
struct ModelRead {
  std::int64_t offset;
  std::size_t count;
};

struct ModelSearch {
  bool found = false;
  std::int64_t pos = 0;          // the match's offset in the file; 0 when none
  std::vector<ModelRead> reads;  // in order, until the search was decided
};

// The search for `id` in `file` with a buffer of `buf` bytes (more than the ID's length),
// leaving out the last `start_ofs` bytes (none when negative). The first chunk is the `buf`
// bytes that end there, or all before them; each next one is the `buf` - IdLen bytes before
// it (fewer at the start of the file) followed by its first IdLen bytes, kept in the buffer.
// The first chunk that holds a whole occurrence decides, and within it the lowest offset; an
// empty ID is never found.
inline ModelSearch ChunkedSearch(const std::vector<std::uint8_t>& file,
                                 const std::vector<std::uint8_t>& id, std::int64_t buf,
                                 std::int64_t start_ofs) {
  const auto size = static_cast<std::int64_t>(file.size());
  const std::size_t len = id.size();
  const std::int64_t step = buf - static_cast<std::int64_t>(len);
  const std::int64_t end =
      std::clamp<std::int64_t>(size - std::max<std::int64_t>(start_ofs, 0), 0, size);
  auto read = [&](std::int64_t offset, std::int64_t count) {
    return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + count);
  };

  ModelSearch out;
  std::int64_t position = std::max<std::int64_t>(end - buf, 0);
  std::vector<std::uint8_t> buffer = read(position, end - position);
  out.reads.push_back({position, buffer.size()});
  for (;;) {
    for (std::size_t i = 0; len > 0 && i + len <= buffer.size(); ++i) {
      if (std::memcmp(buffer.data() + i, id.data(), len) == 0) {
        out.found = true;
        out.pos = position + static_cast<std::int64_t>(i);
        return out;
      }
    }
    if (position == 0) return out;
    // The chunk's first IdLen bytes stay, behind the bytes before it.
    const std::vector<std::uint8_t> kept(buffer.begin(),
                                         buffer.begin() + std::min(len, buffer.size()));
    const std::int64_t count = std::min(step, position);
    position -= count;
    buffer = read(position, count);
    out.reads.push_back({position, buffer.size()});
    buffer.insert(buffer.end(), kept.begin(), kept.end());
  }
}

// Where the chunks of a search that finds nothing begin, from the end of the file down.
inline std::vector<std::int64_t> ChunkStarts(std::size_t size, std::size_t id_len, std::int64_t buf,
                                             std::int64_t start_ofs) {
  std::vector<std::int64_t> starts;
  for (const ModelRead& r : ChunkedSearch(std::vector<std::uint8_t>(size, 0),
                                          std::vector<std::uint8_t>(id_len, 1), buf, start_ofs)
                                .reads) {
    starts.push_back(r.offset);
  }
  return starts;
}

}  // namespace testsupport
