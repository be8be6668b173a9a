#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colors/config_area.h"

namespace {

std::vector<std::size_t> Occurrences(const std::string& haystack, std::string_view needle) {
  std::vector<std::size_t> at;
  for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + 1)) {
    at.push_back(pos);
  }
  return at;
}

TEST(OwnConfigArea, HoldsTheDeliveredBlock) {
  const auto area = colors::OwnConfigArea();
  EXPECT_EQ(area[0], 21);
  EXPECT_EQ(colors::OwnColorsBlockId(), std::string("WinColors") + " Config Area");
  const colors::ColorsView block = colors::OwnColorsBlock();
  EXPECT_EQ(block.data(), area.data() + 22);
  // Spot checks across the table: pairs 0, 2, 4, 10, 27 and 30.
  const term::Palette own(block);
  EXPECT_EQ(own.Pair(0).color, 0x1E);
  EXPECT_EQ(own.Pair(0).mono, 0x0F);
  EXPECT_EQ(own.Pair(2).color, 0x13);
  EXPECT_EQ(own.Pair(4).color, 0x08);
  EXPECT_EQ(own.Pair(10).color, 0x31);
  EXPECT_EQ(own.Pair(27).mono, 0x70);
  EXPECT_EQ(own.Pair(30).color, 0x4F);
}

// The search key comes from the area itself, so the file must hold the ID exactly once, as
// one piece with its length byte and the delivered block.
TEST(OwnConfigArea, StandsExactlyOnceInTheBuiltExecutable) {
  std::ifstream in(HUEPATCH_BINARY, std::ios::binary);
  ASSERT_TRUE(in) << HUEPATCH_BINARY;
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  const auto area = colors::OwnConfigArea();
  const std::vector<std::size_t> at = Occurrences(file, colors::OwnColorsBlockId());
  ASSERT_EQ(at.size(), 1u);
  ASSERT_GE(at[0], 1u);
  ASSERT_LE(at[0] + 21 + 62, file.size());
  EXPECT_TRUE(std::equal(area.begin(), area.end(), file.begin() + static_cast<long>(at[0]) - 1));
}

}  // namespace
