/*
 * Converts between system times and packed DOS stamps by way of local broken-down time, so results
 * depend on the time zone in force. Packing drops nanoseconds and the odd second, so a time may
 * not come back exactly.
 */
#include "patchfile/file_time.h"

#include <algorithm>
#include <ctime>

namespace patchfile {
namespace {

constexpr int kFirstYear = 1980;
// The year field has seven bits: 1980 + 127 = 2107.
constexpr int kLastYear = 2107;

std::uint32_t PackDate(int year, int month, int day) {
  return static_cast<std::uint32_t>(((year - kFirstYear) << 9) | (month << 5) | day);
}

// 13:45:31 packs to 13 << 11 | 45 << 5 | 15 = 0x6DAF, which unpacks as 13:45:30.
std::uint32_t PackTime(int hours, int minutes, int seconds) {
  return static_cast<std::uint32_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

std::uint32_t Pack(const struct tm& t) {
  const int year = t.tm_year + 1900;
  if (year < kFirstYear) return PackDate(kFirstYear, 1, 1) << 16;
  if (year > kLastYear) return (PackDate(kLastYear, 12, 31) << 16) | PackTime(23, 59, 58);
  // A leap second (60) still fits the 2-second field as 29.
  return (PackDate(year, t.tm_mon + 1, t.tm_mday) << 16) |
         PackTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
}

}  // namespace

std::uint32_t PackDosStamp(const FileTime& time) {
  const time_t seconds = static_cast<time_t>(time.seconds);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) {
    // localtime_r fails when the year does not fit an int; the sign then tells which end of the
    // range to use.
    return time.seconds < 0 ? PackDate(kFirstYear, 1, 1) << 16
                            : (PackDate(kLastYear, 12, 31) << 16) | PackTime(23, 59, 58);
  }
  return Pack(local);
}

FileTime UnpackDosStamp(std::uint32_t stamp) {
  struct tm local {};
  local.tm_year = static_cast<int>((stamp >> 25) & 0x7F) + kFirstYear - 1900;
  // mktime normalises fields out of range: a stamp of 0 gives month -1 and day 0 of 1980, which
  // comes to 1979-11-30.
  local.tm_mon = static_cast<int>((stamp >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((stamp >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((stamp >> 11) & 0x1F);
  local.tm_min = static_cast<int>((stamp >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(stamp & 0x1F) * 2;
  local.tm_isdst = -1;  // let the zone rules decide, as for any local time
  return FileTime{static_cast<std::int64_t>(mktime(&local)), 0};
}

std::uint32_t WithTodaysDate(std::uint32_t stamp) {
  const time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  // Without the clamp, 2108 would give 128 << 9, one bit past the date's 16.
  const int year = std::clamp(today.tm_year + 1900, kFirstYear, kLastYear);
  return (PackDate(year, today.tm_mon + 1, today.tm_mday) << 16) | (stamp & 0xFFFF);
}

}  // namespace patchfile
