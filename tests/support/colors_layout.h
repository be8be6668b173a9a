#pragma once
// Where the colors screen stands on an 80x25 screen, in 1-based columns and rows: the same for
// a cell grid in-process and for the terminal an end-to-end run draws on.

namespace testsupport {

// A screen position (column, row).
struct FieldPos {
  int x, y;
};

// The ten fields' first digits, in field order.
inline constexpr int kColorX = 24, kMonoX = 29;
inline constexpr FieldPos kFields[10] = {{kColorX, 6},  {kMonoX, 6}, {kColorX, 7},  {kMonoX, 7},
                                         {kColorX, 9},  {kMonoX, 9}, {kColorX, 10}, {kMonoX, 10},
                                         {kColorX, 11}, {kMonoX, 11}};

// Where the chart shows an attribute's first digit.
constexpr FieldPos ChartDigit(unsigned attr) {
  return {3 * static_cast<int>(attr % 16) + 3, 14 + static_cast<int>(attr / 16)};
}

}  // namespace testsupport
