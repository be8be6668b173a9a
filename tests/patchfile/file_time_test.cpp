/*
 * Checks the packing of file times into 32-bit DOS stamps, the unpacking, and the swap of a
 * stamp's date for today's. Expected values come from two helpers given calendar fields, one going
 * through mktime and one packing the bits by hand, so no test assumes a time zone.
 */
#include "patchfile/file_time.h"

#include <gtest/gtest.h>
#include <time.h>

namespace patchfile {
namespace {

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Negative lets mktime work out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&t));
}

// Date in the high half, time in the low: 1980-01-01 00:00:00 gives (1 << 5 | 1) << 16 =
// 0x00210000. Seconds are halved, so 7 is stored as 3, just like 6.
constexpr std::uint32_t Stamp(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>((((year - 1980) << 9 | month << 5 | day) << 16) |
                                    (hour << 11 | minute << 5 | second / 2));
}

TEST(FileTimeTest, PacksLocalTimeInTheDosForm) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t stamp;
  };
  const Case cases[] = {
      {LocalSeconds(2001, 2, 3, 4, 5, 7), Stamp(2001, 2, 3, 4, 5, 6)},
      {LocalSeconds(1980, 1, 1, 0, 0, 0), Stamp(1980, 1, 1, 0, 0, 0)},
      {LocalSeconds(2107, 12, 31, 23, 59, 59), Stamp(2107, 12, 31, 23, 59, 58)},
      {LocalSeconds(1979, 12, 31, 23, 59, 59), Stamp(1980, 1, 1, 0, 0, 0)},  // clamped
      {LocalSeconds(1970, 1, 2, 12, 0, 0), Stamp(1980, 1, 1, 0, 0, 0)},
      {LocalSeconds(2108, 1, 1, 0, 0, 0), Stamp(2107, 12, 31, 23, 59, 58)},  // clamped
      {LocalSeconds(2500, 6, 1, 0, 0, 0), Stamp(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackDosStamp(FileTime{c.seconds, 999}), c.stamp) << c.seconds;
  }
}

TEST(FileTimeTest, UnpacksToTheSameLocalTime) {
  const std::uint32_t stamp = Stamp(2024, 7, 15, 13, 45, 30);
  // The second is even, as the halving would lose an odd one.
  EXPECT_EQ(UnpackDosStamp(stamp).seconds, LocalSeconds(2024, 7, 15, 13, 45, 30));
  EXPECT_EQ(PackDosStamp(UnpackDosStamp(stamp)), stamp);
}

TEST(FileTimeTest, TodaysDateKeepsTheTimeOfDay) {
  const time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  const std::uint32_t got = WithTodaysDate(Stamp(1999, 9, 9, 21, 22, 24));
  // The mask drops the date, so 1980-01-01 is mere filler.
  EXPECT_EQ(got & 0xFFFF, Stamp(1980, 1, 1, 21, 22, 24) & 0xFFFF);
  EXPECT_EQ(got >> 16, Stamp(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0) >> 16);
}

}  // namespace
}  // namespace patchfile
