#pragma once
#include <cstdint>

namespace dos {

// When a record was made: seconds since the epoch, and the local time's offset from UTC then.
struct WallTime {
  std::int64_t seconds = 0;
  std::int32_t utc_offset = 0;
  friend bool operator==(const WallTime&, const WallTime&) = default;
};

// The time a record is made, in the user's local time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual WallTime Now() = 0;
};

}  // namespace dos
