#include "colors/readable_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace colors {
namespace {

// The choice for every attribute, row by row (background and blink), worked out apart from
// the tool: OKLab by the library's cube root, the hues and ratios as the contrast tests give
// them. Green (2) and brown (6) leave one readable text colour each: black, and white at 4.7:1.
constexpr const char* kNearest[16] = {
    "09 09 02 03 0C 09 0C 07 03 09 0A 0B 0C 0D 0E 0F",
    "13 13 13 13 17 1D 17 17 13 13 1A 1B 17 1D 1E 1F",
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20",
    "30 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31",
    "4A 4B 4A 4B 4B 4B 4A 4B 4B 4B 4A 4B 4F 4F 4E 4F",
    "5A 5B 5A 5B 5B 5B 5A 5B 5B 5B 5A 5B 5F 5F 5E 5F",
    "6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F 6F",
    "70 71 71 71 71 71 71 71 71 71 71 71 71 71 71 71",
    "89 89 82 83 8C 89 8C 87 83 89 8A 8B 8C 8D 8E 8F",
    "93 93 93 93 97 9D 97 97 93 93 9A 9B 97 9D 9E 9F",
    "A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0",
    "B0 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1 B1",
    "CA CB CA CB CB CB CA CB CB CB CA CB CF CF CE CF",
    "DA DB DA DB DB DB DA DB DB DB DA DB DF DF DE DF",
    "EF EF EF EF EF EF EF EF EF EF EF EF EF EF EF EF",
    "F0 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1 F1",
};

std::string Hex(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4 & 15], kDigits[value & 15]};
}

TEST(ReadableChoice, NearestReadableForEveryAttribute) {
  for (int row = 0; row < 16; ++row) {
    std::string got;
    for (int column = 0; column < 16; ++column) {
      if (column > 0) got += ' ';
      got += Hex(NearestReadableColor(static_cast<std::uint8_t>(16 * row + column)));
    }
    EXPECT_EQ(got, kNearest[row]) << "background and blink " << Hex(row * 16);
  }
}

// What --fix does to the demo's pairs and their kind: the background and the blink bit stay,
// the text turns readable, and a pair already readable is left as it is.
TEST(ReadableChoice, KeepsTheBackgroundAndBlinkAndLeavesReadablePairs) {
  const std::pair<std::uint8_t, std::uint8_t> rows[] = {
      {0x3F, 0x31}, {0x2F, 0x20}, {0xAF, 0xA0}, {0x78, 0x71}, {0x06, 0x0C},
      {0x1E, 0x1E}, {0x13, 0x13}, {0x0F, 0x0F}, {0x70, 0x70}, {0x9F, 0x9F},
  };
  for (const auto& [attr, chosen] : rows) {
    SCOPED_TRACE(Hex(attr));
    EXPECT_EQ(NearestReadableColor(attr), chosen);
  }
  for (int attr = 0; attr < 0x100; ++attr) {
    SCOPED_TRACE(Hex(attr));
    const std::uint8_t chosen = NearestReadableColor(static_cast<std::uint8_t>(attr));
    EXPECT_EQ(chosen & 0xF0, attr & 0xF0);
    EXPECT_GE(AttributeContrast(chosen), kReadableRatio);
  }
}

// Every background has a text colour that reaches the threshold, so the fallback never
// shows with it; under a stricter one brown (6, at most 4.7:1) and magenta (5, at most
// 6.1:1) have none and take their strongest text colour, white.
TEST(ReadableChoice, WhereNoTextColourReachesTheThresholdTheStrongestIsTaken) {
  for (int background = 0; background < 8; ++background) {
    bool any = false;
    for (int fg = 0; fg < 16; ++fg)
      any = any ||
            AttributeContrast(static_cast<std::uint8_t>(background << 4 | fg)) >= kReadableRatio;
    EXPECT_TRUE(any) << "background " << background;
  }
  EXPECT_EQ(NearestReadableColor(0x60, 8.0), 0x6F);
  EXPECT_EQ(NearestReadableColor(0xD0, 8.0), 0xDF);
  EXPECT_EQ(NearestReadableColor(0x2F, 8.0), 0x2F & 0xF0);  // black on green: 7.1:1, the best
  EXPECT_EQ(NearestReadableColor(0x2F, 1.0), 0x2F);         // anything reaches 1:1
}

TEST(ReadableChoice, PerceivedDistanceInOkLab) {
  EXPECT_NEAR(PerceivedDistance(0x0, 0xF), 1.0, 1e-6);  // black to white
  EXPECT_NEAR(PerceivedDistance(0x2, 0x0), 0.690097, 1e-6);
  EXPECT_NEAR(PerceivedDistance(0xB, 0xA), 0.194220, 1e-6);
  EXPECT_NEAR(PerceivedDistance(0xE, 0xF), 0.178722, 1e-6);
  for (int a = 0; a < 16; ++a) {
    EXPECT_EQ(PerceivedDistance(a, a), 0.0);
    for (int b = 0; b < 16; ++b) EXPECT_EQ(PerceivedDistance(a, b), PerceivedDistance(b, a));
  }
}

TEST(ReadableChoice, MonoBytesThatShowNoTextGetWhiteText) {
  for (int attr = 0; attr < 0x100; ++attr) {
    SCOPED_TRACE(Hex(attr));
    const auto mono = static_cast<std::uint8_t>(attr);
    const std::uint8_t chosen = ReadableMono(mono);
    EXPECT_FALSE(MonoShowsNoText(chosen));
    if (!MonoShowsNoText(mono)) {
      EXPECT_EQ(chosen, mono);
    }
  }
  EXPECT_EQ(ReadableMono(0x00), 0x07);
  EXPECT_EQ(ReadableMono(0x08), 0x0F);
  EXPECT_EQ(ReadableMono(0x80), 0x87);
  EXPECT_EQ(ReadableMono(0x88), 0x8F);
}

}  // namespace
}  // namespace colors
