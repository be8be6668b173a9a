#include "driver/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/edited_pairs.h"

namespace {

// The other pairs: 07/07.
colors::ColorsBlock BlockOf(const std::uint8_t (&pairs)[5][2]) {
  colors::ColorsBlock others{};
  others.fill(0x07);
  return testsupport::WithEditedPairs(pairs, others);
}

struct CheckCase {
  const char* what;
  std::uint8_t pairs[5][2];
  std::vector<std::string> lines;
};

// Ratios are cut to one decimal, not rounded: 4.46 is expected as 4.4:1, because "4.5:1, under
// 4.5:1" would contradict itself.
const CheckCase kCases[] = {
    {"all five can be read",
     {{0x1E, 0x0F}, {0x70, 0x70}, {0x1F, 0x0F}, {0x4E, 0x01}, {0x0F, 0x07}},
     {}},
    {"under 4.5:1, in the order of the pairs; the others stay silent",
     {{0x1E, 0x0F}, {0x3F, 0x70}, {0x1F, 0x0F}, {0x2F, 0x70}, {0x1B, 0x70}},
     {"3F 70 Status Line: 2.7:1, under 4.5:1", "2F 70 Window Highlight: 2.9:1, under 4.5:1"}},
    {"just under and just over 4.5:1 (4.46 and 4.57), and 3-4.5 (not marked on screen) counts",
     {{0x06, 0x07}, {0x09, 0x07}, {0x47, 0x07}, {0x1C, 0x07}, {0x13, 0x07}},
     {"06 07 Main Screen Text: 4.4:1, under 4.5:1", "47 07 Window Text: 3.1:1, under 4.5:1",
      "1C 07 Window Highlight: 4.3:1, under 4.5:1"}},
    {"mono bytes that show no text, alone and with a low ratio",
     {{0x1E, 0x00}, {0x3F, 0x88}, {0x1F, 0x80}, {0x4E, 0x08}, {0x0F, 0x87}},
     {"1E 00 Main Screen Text: mono 00 shows no text",
      "3F 88 Status Line: 2.7:1, under 4.5:1; mono 88 shows no text",
      "1F 80 Window Text: mono 80 shows no text", "4E 08 Window Highlight: mono 08 shows no text"}},
    {"text in its background's colour; blink changes nothing",
     {{0x11, 0x07}, {0xAF, 0x07}, {0x9F, 0x07}, {0x00, 0x00}, {0x77, 0x70}},
     {"11 07 Main Screen Text: 1.0:1, under 4.5:1", "AF 07 Status Line: 2.9:1, under 4.5:1",
      "00 00 Window Highlight: 1.0:1, under 4.5:1; mono 00 shows no text",
      "77 70 Window Border: 1.0:1, under 4.5:1"}},
};

TEST(Check, NamesEachPairThatCannotBeRead) {
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(driver::CheckLines(BlockOf(c.pairs)), c.lines);
  }
}

}  // namespace
