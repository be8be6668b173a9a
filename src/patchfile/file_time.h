#pragma once
#include <cstdint>

namespace patchfile {

// A file's modification time as the system keeps it: seconds since the epoch and nanoseconds.
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

// The DOS packed date and time, in local time: the low 16 bits hold the time (bits 15-11 hours,
// 10-5 minutes, 4-0 seconds / 2), the high 16 bits the date (bits 15-9 years since 1980, 8-5
// month, 4-0 day). Times before 1980 give 1980-01-01 00:00:00, times after 2107 give
// 2107-12-31 23:59:58, since the form holds nothing else.
std::uint32_t PackDosStamp(const FileTime& time);

// The system time of a packed local date and time (whole seconds).
FileTime UnpackDosStamp(std::uint32_t stamp);

// The stamp with today's local date from the system clock and its own time of day.
std::uint32_t WithTodaysDate(std::uint32_t stamp);

}  // namespace patchfile
