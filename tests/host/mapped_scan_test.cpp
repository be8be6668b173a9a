#include "host/scan/mapped_scan.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "host/files/target_opener.h"
#include "support/temp_dir.h"

namespace host {
namespace {

class MappedScanTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  testsupport::TempDir dir_;
};

// The plain reading of FindFirst: the lowest whole occurrence in [from, to), or -1.
std::int64_t NaiveFirst(const testsupport::Bytes& file, std::int64_t from, std::int64_t to,
                        const testsupport::Bytes& needle) {
  const auto len = static_cast<std::int64_t>(needle.size());
  for (std::int64_t i = from; len > 0 && i + len <= to; ++i) {
    if (std::equal(needle.begin(), needle.end(), file.begin() + i)) return i;
  }
  return -1;
}

// Stretches that start and end on either side of window and page boundaries, windows of one
// page and of several, asked for downwards as a scan does, then upwards and at random.
TEST_F(MappedScanTest, FindFirstAgreesWithAPlainSearch) {
  const std::string path = dir_.Sub("scan");
  std::mt19937 rng(11);
  testsupport::Bytes file(5 * 4096 + 123);
  for (auto& b : file) b = static_cast<std::uint8_t>('a' + rng() % 2);
  const testsupport::Bytes needle = testsupport::ToBytes("abbabbba");
  testsupport::WriteFile(path, file);
  const auto size = static_cast<std::int64_t>(file.size());
  for (std::size_t window : {std::size_t{1}, std::size_t{4096}, std::size_t{3 * 4096}}) {
    std::unique_ptr<patchfile::TargetFile> target;
    ASSERT_EQ(OpenRegularFile(path, target, {.scan_window = window}), 0);
    const std::unique_ptr<patchfile::FileScan> scan = target->StartScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->Window(), (window + 4095) / 4096 * 4096);
    std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    for (std::int64_t to = size; to > 0; to -= 4000) {
      stretches.push_back({std::max<std::int64_t>(to - 4100, 0), to});
    }
    for (std::int64_t edge = 4096; edge < size; edge += 4096) {
      for (std::int64_t d : {-8, -7, -1, 0, 1}) {
        stretches.push_back({edge + d, std::min(size, edge + d + 4096)});
        stretches.push_back({0, edge + d});
      }
    }
    std::uniform_int_distribution<std::int64_t> any(0, size);
    for (int i = 0; i < 200; ++i) {
      const std::int64_t a = any(rng), b = any(rng);
      stretches.push_back({std::min(a, b), std::max(a, b)});
    }
    for (const auto& [from, to] : stretches) {
      std::int64_t at = -7;
      ASSERT_EQ(scan->FindFirst(from, to, needle.data(), needle.size(), at), 0);
      ASSERT_EQ(at, NaiveFirst(file, from, to, needle)) << from << ".." << to << " " << window;
    }
    std::int64_t at = 0;
    EXPECT_EQ(scan->FindFirst(0, size, needle.data(), 0, at), 0);
    EXPECT_EQ(at, -1);  // an empty needle is never found
    EXPECT_EQ(scan->FindFirst(-1, size, needle.data(), needle.size(), at), EINVAL);
    EXPECT_EQ(target->Close(), 0);  // which ends the scan
    EXPECT_EQ(scan->FindFirst(0, size, needle.data(), needle.size(), at), EBADF);
    EXPECT_EQ(target->StartScan(), nullptr);
  }
}

// A file cut short under the mapped window: looking at the lost pages ends the scan with
// EIO, not the run, and the file can still be read after it.
TEST_F(MappedScanTest, AFileShrunkUnderTheWindowFailsTheScan) {
  const std::string path = dir_.Sub("shrinking");
  testsupport::WriteFile(path, testsupport::Bytes(64 * 4096, '.'));
  std::unique_ptr<patchfile::TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file, {.scan_window = 64 * 4096}), 0);
  const std::unique_ptr<patchfile::FileScan> scan = file->StartScan();
  ASSERT_NE(scan, nullptr);
  const testsupport::Bytes needle = testsupport::ToBytes("absent");
  std::int64_t at = 0;
  ASSERT_EQ(scan->FindFirst(0, 64 * 4096, needle.data(), needle.size(), at), 0);
  EXPECT_EQ(at, -1);
  ASSERT_EQ(truncate(path.c_str(), 4096), 0);
  // The same window again: it is still mapped, and only the first page is left of it.
  EXPECT_EQ(scan->FindFirst(0, 64 * 4096, needle.data(), needle.size(), at), EIO);
  EXPECT_EQ(scan->FindFirst(0, 4096, needle.data(), needle.size(), at), 0);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(file->Close(), 0);
}

void SomeonesBusHandler(int) {}

// The scan's guard is there only while it looks: whoever handled SIGBUS before does again.
TEST_F(MappedScanTest, AScanLeavesTheBusHandlerAsItWas) {
  const std::string path = dir_.Sub("guarded");
  testsupport::WriteFile(path, testsupport::Bytes(8 * 4096, '.'));
  struct sigaction mine {
  }, before{}, after{};
  mine.sa_handler = SomeonesBusHandler;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGBUS, &mine, &before), 0);
  std::unique_ptr<patchfile::TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file, {.scan_window = 8 * 4096}), 0);
  const std::unique_ptr<patchfile::FileScan> scan = file->StartScan();
  ASSERT_NE(scan, nullptr);
  const testsupport::Bytes needle = testsupport::ToBytes("..");
  std::int64_t at = -1;
  ASSERT_EQ(scan->FindFirst(100, 8 * 4096, needle.data(), needle.size(), at), 0);
  EXPECT_EQ(at, 100);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  EXPECT_EQ(scan->FindFirst(0, 8 * 4096, needle.data(), needle.size(), at), EIO);
  ASSERT_EQ(sigaction(SIGBUS, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, &SomeonesBusHandler);
  EXPECT_EQ(file->Close(), 0);
}

}  // namespace
}  // namespace host
