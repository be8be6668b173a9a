#include "driver/fix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/check.h"
#include "support/edited_pairs.h"

namespace {

// The other pairs hold 80, 81, ...: many of them cannot be read, and none is fixed.
colors::ColorsBlock BlockOf(const std::uint8_t (&pairs)[5][2]) {
  colors::ColorsBlock others{};
  for (std::size_t i = 0; i < others.size(); ++i) others[i] = static_cast<std::uint8_t>(0x80 + i);
  return testsupport::WithEditedPairs(pairs, others);
}

struct FixCase {
  const char* what;
  std::uint8_t before[5][2];
  std::uint8_t after[5][2];
  std::vector<std::string> lines;
};

const FixCase kCases[] = {
    {"all five can be read: nothing changes",
     {{0x1E, 0x0F}, {0x70, 0x70}, {0x1F, 0x0F}, {0x4E, 0x01}, {0x0F, 0x07}},
     {{0x1E, 0x0F}, {0x70, 0x70}, {0x1F, 0x0F}, {0x4E, 0x01}, {0x0F, 0x07}},
     {}},
    {"colour bytes under the threshold, in the order of the pairs; blink stays",
     {{0x06, 0x07}, {0x3F, 0x70}, {0x1F, 0x0F}, {0xAF, 0x70}, {0x78, 0x70}},
     {{0x0C, 0x07}, {0x31, 0x70}, {0x1F, 0x0F}, {0xA0, 0x70}, {0x71, 0x70}},
     {"Main Screen Text: 06 -> 0C (7.0:1)", "Status Line: 3F -> 31 (4.7:1)",
      "Window Highlight: AF -> A0 (7.1:1)", "Window Border: 78 -> 71 (5.4:1)"}},
    {"mono bytes that show no text, alone and with the colour byte",
     {{0x1E, 0x00}, {0x3F, 0x88}, {0x1F, 0x80}, {0x4E, 0x08}, {0x0F, 0x87}},
     {{0x1E, 0x07}, {0x31, 0x8F}, {0x1F, 0x87}, {0x4E, 0x0F}, {0x0F, 0x87}},
     {"Main Screen Text: mono 00 -> 07 (normal)", "Status Line: 3F -> 31 (4.7:1)",
      "Status Line: mono 88 -> 8F (bright, blinking)",
      "Window Text: mono 80 -> 87 (normal, blinking)", "Window Highlight: mono 08 -> 0F (bright)"}},
};

TEST(Fix, ChangesOnlyWhatCannotBeReadAndSaysHow) {
  for (const FixCase& c : kCases) {
    SCOPED_TRACE(c.what);
    colors::ColorsBlock block = BlockOf(c.before);
    EXPECT_EQ(driver::FixPairs(block), c.lines);
    EXPECT_EQ(block, BlockOf(c.after)) << "the other 26 pairs are left as they were, too";
    EXPECT_EQ(driver::CheckLines(block), std::vector<std::string>{}) << "--check then passes";
    EXPECT_EQ(driver::FixPairs(block), std::vector<std::string>{}) << "a second fix: nothing";
  }
}

}  // namespace
