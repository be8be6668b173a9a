// The built demo program as a file (tests/e2e runs it as a process).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "demo/demo_area.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HuedemoFile, HoldsItsConfigAreaOnceWithItsOwnColors) {
  const std::string file = ReadFile(HUEDEMO_BINARY);
  ASSERT_FALSE(file.empty());
  // The key comes from the area itself: this test writes no second copy of it.
  const std::string_view id = colors::OwnColorsBlockId();
  ASSERT_EQ(id.size(), colors::kIdLength);

  std::vector<std::size_t> found;
  for (std::size_t at = file.find(id); at != std::string::npos; at = file.find(id, at + 1))
    found.push_back(at);
  ASSERT_EQ(found.size(), 1u);

  const std::size_t at = found[0];
  ASSERT_GE(at, 1u);
  ASSERT_LE(at + colors::kIdLength + colors::kColorsBlockSize, file.size());
  EXPECT_EQ(static_cast<std::uint8_t>(file[at - 1]), colors::kIdLength);
  const colors::ColorsBlock own = demo::DemoColorsBlock();
  EXPECT_TRUE(
      std::equal(own.begin(), own.end(),
                 reinterpret_cast<const std::uint8_t*>(file.data() + at + colors::kIdLength)));
}

}  // namespace
