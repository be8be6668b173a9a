// What the mapped scan asks of the page cache, seen without a clock: where its mappings are
// placed, what it is told is cached, and that a cold scan reads on the caller's thread alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/scan/mapped_scan.h"
#include "host/unique_fd.h"
#include "support/temp_dir.h"

namespace host {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

class PageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

  // A file of size bytes, each byte its offset's low bits, on the disk and in the page cache.
  UniqueFd MakeFile(const std::string& name, std::int64_t size) {
    testsupport::Bytes bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = dir_.Sub(name);
    testsupport::WriteFile(path, bytes);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Valid()) ::fsync(fd.Get());  // written back, so that its pages can be dropped
    return fd;
  }

  // Drops [offset, offset + length) from the page cache; false where the file system keeps
  // it there all the same (tmpfs).
  static bool Drop(int fd, std::int64_t offset, std::int64_t length) {
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
    return !PageCacheHolds(fd, offset, static_cast<std::size_t>(std::min(length, 16 * kMiB)));
  }

  // Reads [offset, offset + length) of the file, so that the page cache holds it.
  static void ReadIn(int fd, std::int64_t offset, std::int64_t length) {
    std::vector<char> buffer(1 << 20);
    for (std::int64_t at = offset; at < offset + length;) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(offset + length - at, static_cast<std::int64_t>(buffer.size())));
      const ssize_t got = ::pread(fd, buffer.data(), want, at);
      if (got <= 0) return;
      at += got;
    }
  }

  testsupport::TempDir dir_;
};

// The threads of this process now.
int Threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// Every mapping's address has its file offset's remainder modulo the large folio size, the
// condition for the kernel to map a whole folio at once, and it shows the file's bytes there.
TEST_F(PageCacheTest, AMappingStandsToTheFileAsWholeFoliosDo) {
  const std::int64_t size = 5 * kMiB + 123;
  const UniqueFd fd = MakeFile("mapped", size);
  ASSERT_TRUE(fd.Valid());
  Mapping mapping;
  for (std::int64_t offset : {std::int64_t{0}, std::int64_t{4096}, 2 * kMiB - 4096, 2 * kMiB,
                              3 * kMiB + 8192, std::int64_t{0}}) {
    const auto length = static_cast<std::size_t>(std::min(size - offset, 2 * kMiB + 4096));
    ASSERT_EQ(mapping.Map(fd.Get(), offset, length, Mapping::Use::kLook), 0) << offset;
    const auto address = reinterpret_cast<std::uintptr_t>(mapping.Begin());
    EXPECT_EQ((address - static_cast<std::uintptr_t>(offset)) % kLargeFolio, 0u) << offset;
    ASSERT_TRUE(mapping.Holds(offset, offset + static_cast<std::int64_t>(length)));
    for (std::size_t i : {std::size_t{0}, length / 2, length - 1}) {
      EXPECT_EQ(*mapping.At(offset + static_cast<std::int64_t>(i)),
                static_cast<std::uint8_t>((static_cast<std::size_t>(offset) + i) * 7))
          << offset << "+" << i;
    }
  }
  mapping.Reset();
  EXPECT_FALSE(mapping.Holds(0, 1));
}

// Cached after writing; not once dropped; cached again once read, wherever the stretch
// begins and ends against the folios. The kernel's count and mincore tell the same.
TEST_F(PageCacheTest, PageCacheHoldsTellsWhatIsCachedAndReadingMakesItSo) {
  const std::int64_t size = 9 * kMiB + 4096 * 3 + 10;
  const UniqueFd fd = MakeFile("cached", size);
  ASSERT_TRUE(fd.Valid());
  auto holds = [&](std::int64_t offset, std::int64_t length, const std::string& what) {
    const bool best = PageCacheHolds(fd.Get(), offset, static_cast<std::size_t>(length));
    EXPECT_EQ(
        PageCacheHolds(fd.Get(), offset, static_cast<std::size_t>(length), CacheQuery::kMincore),
        best)
        << what;
    return best;
  };
  EXPECT_TRUE(holds(0, 8 * kMiB, "written"));
  EXPECT_TRUE(holds(8 * kMiB, size - 8 * kMiB, "written, to the end"));
  if (!Drop(fd.Get(), 0, size)) GTEST_SKIP() << "this file system keeps dropped pages (tmpfs?)";
  EXPECT_FALSE(holds(4 * kMiB, 4096, "dropped"));
  EXPECT_FALSE(holds(0, size - 8 * kMiB, "dropped, from the start"));
  for (const auto& [offset, length] :
       {std::pair{std::int64_t{0}, 2 * kMiB}, std::pair{3 * kMiB - 4096, 3 * kMiB},
        std::pair{8 * kMiB, size - 8 * kMiB}}) {
    ReadIn(fd.Get(), offset, length);
    EXPECT_TRUE(holds(offset, length, "read " + std::to_string(offset)));
  }
}

// The scan asks for large folios once part of the file is missing from the page cache, and
// starts no thread of its own, cached or not; what it finds is the same either way.
TEST_F(PageCacheTest, AColdScanReadsOnTheCallersThreadAlone) {
  const std::int64_t size = 40 * kMiB;
  const UniqueFd fd = MakeFile("scanned", size);
  ASSERT_TRUE(fd.Valid());
  const std::uint8_t needle[] = {1, 2, 3, 4, 5, 6};  // never in the file: its bytes go up by 7
  const auto window = static_cast<std::int64_t>(kDefaultScanWindow);
  struct Case {
    const char* what;
    std::int64_t drop_from;  // the page cache loses the file from here up to drop_to
    std::int64_t drop_to;
    bool from_disk;
  };
  for (const Case& c :
       {Case{"all cached", 0, 0, false}, Case{"the lower half dropped", 0, size / 2, true},
        Case{"all dropped", 0, size, true}}) {
    // Read back into the cache whole, then dropped where the case says.
    ReadIn(fd.Get(), 0, size);
    if (c.drop_to > c.drop_from && !Drop(fd.Get(), c.drop_from, c.drop_to - c.drop_from)) {
      GTEST_SKIP() << "this file system keeps dropped pages (tmpfs?)";
    }
    const int threads = Threads();
    ASSERT_GT(threads, 0);
    MappedScan* live = nullptr;
    MappedScan scan(fd.Get(), kDefaultScanWindow, live);
    std::int64_t at = 0;
    for (std::int64_t to = size; to > 0; to -= window) {
      ASSERT_EQ(
          scan.FindFirst(std::max<std::int64_t>(to - window, 0), to, needle, sizeof needle, at), 0)
          << c.what;
      EXPECT_EQ(at, -1) << c.what;
      EXPECT_EQ(Threads(), threads) << c.what << ", after the window below " << to;
    }
    EXPECT_EQ(scan.ReadsFromDisk(), c.from_disk) << c.what;
  }
}

}  // namespace
}  // namespace host
