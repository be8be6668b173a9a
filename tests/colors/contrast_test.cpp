#include "colors/contrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace colors {
namespace {

// Figures published with WCAG 2 and the checkers that follow it.
struct KnownPair {
  std::uint32_t a, b;
  double ratio;
};
constexpr KnownPair kKnown[] = {
    {0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0x000000, 21.0},  // either order
    {0x767676, 0xFFFFFF, 4.54}, {0x777777, 0xFFFFFF, 4.48},  // either side of AA
    {0xFF0000, 0xFFFFFF, 4.00}, {0x0000FF, 0xFFFFFF, 8.59}, {0x008000, 0xFFFFFF, 5.14},
    {0x808080, 0x000000, 5.32}, {0x123456, 0x123456, 1.0},
};

TEST(Contrast, MatchesPublishedWcagFigures) {
  for (const KnownPair& known : kKnown) {
    SCOPED_TRACE(testing::Message() << std::hex << known.a << " on " << known.b);
    EXPECT_NEAR(ContrastRatio(known.a, known.b), known.ratio, 0.005);
  }
  // The linear part of the curve (channel values up to 10) and the weights of each channel.
  EXPECT_NEAR(RelativeLuminance(0x0A0A0A), 10.0 / 255 / 12.92, 1e-12);
  EXPECT_NEAR(RelativeLuminance(0xFF0000), 0.2126, 1e-12);
  EXPECT_NEAR(RelativeLuminance(0x00FF00), 0.7152, 1e-12);
  EXPECT_NEAR(RelativeLuminance(0x0000FF), 0.0722, 1e-12);
}

// The curve the tool works out without the maths library, against the library's pow, at
// every channel value: a grey's luminance is its channel's linear value.
TEST(Contrast, TheCurveAtEveryChannelValueIsPows) {
  for (std::uint32_t channel = 0; channel < 256; ++channel) {
    const double c = channel / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(RelativeLuminance(channel * 0x010101u), linear, 1e-12) << channel;
  }
}

// Attributes: text (bits 0-3) on background (bits 4-6) in the xterm-256 entries the tool
// draws with, where 2F is the 2.9:1 of 00AF00 under FFFFFF, not the 3.1:1 of the VGA hue
// 00AA00; the blink bit changes nothing, and text in its background's colour is 1:1.
struct AttributeRow {
  std::uint8_t attr;
  double ratio;
};
constexpr AttributeRow kAttributes[] = {
    {0x2F, 2.944},  {0xAF, 2.944}, {0x0F, 21.0},  {0x70, 8.831}, {0x07, 8.831},
    {0x1E, 12.181}, {0x4E, 6.986}, {0x11, 1.0},   {0x00, 1.0},   {0x78, 2.992},
    {0x47, 3.129},  {0x06, 4.460}, {0x09, 4.567},
};

TEST(Contrast, OfAnAttributeInTheDrawnHues) {
  for (const AttributeRow& row : kAttributes) {
    SCOPED_TRACE(testing::Message() << std::hex << int{row.attr});
    EXPECT_NEAR(AttributeContrast(row.attr), row.ratio, 0.0005);
  }
  EXPECT_EQ(DrawnHue(0x2), 0x00AF00u);
  EXPECT_EQ(DrawnHue(0x7), 0xA8A8A8u);
  EXPECT_EQ(DrawnHue(0xF), 0xFFFFFFu);
}

// Cut to a tenth below 10 and to a whole figure from 10, never rounded up: 2.99 is 2.9 (under
// 3), 4.46 is 4.4 (under 4.5); whole figures stay whole.
TEST(Contrast, RatioTextIsCutNeverRoundedUp) {
  const std::pair<double, const char*> rows[] = {
      {1.0, "1.0:1"},    {2.944, "2.9:1"}, {2.9919, "2.9:1"},     {3.0, "3.0:1"},
      {4.4597, "4.4:1"}, {4.5, "4.5:1"},   {9.99, "9.9:1"},       {10.645, "10:1"},
      {12.97, "12:1"},   {21.0, "21:1"},   {1.05 / 0.05, "21:1"},
  };
  for (const auto& [ratio, text] : rows) EXPECT_EQ(RatioText(ratio), text) << ratio;
  EXPECT_EQ(RatioText(AttributeContrast(0x0F)), "21:1");
}

TEST(Contrast, MonoBytesThatShowNoText) {
  for (int attr = 0; attr < 0x100; ++attr) {
    const bool none = attr == 0x00 || attr == 0x08 || attr == 0x80 || attr == 0x88;
    EXPECT_EQ(MonoShowsNoText(static_cast<std::uint8_t>(attr)), none) << std::hex << attr;
  }
}

// In a user's words, as --fix and the help window name them.
TEST(Contrast, MonoLooks) {
  const std::pair<std::uint8_t, const char*> rows[] = {
      {0x07, "normal"},        {0x0F, "bright"},           {0x70, "reverse"},
      {0x01, "underlined"},    {0x09, "underlined"},       {0x00, "shows no text"},
      {0x88, "shows no text"}, {0x87, "normal, blinking"}, {0x8F, "bright, blinking"},
  };
  for (const auto& [attr, look] : rows) EXPECT_EQ(MonoLook(attr), look) << int{attr};
}

}  // namespace
}  // namespace colors
