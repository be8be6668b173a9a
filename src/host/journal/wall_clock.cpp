#include "host/journal/wall_clock.h"

#include <time.h>

namespace host {

dos::WallTime SystemWallClock::Now() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) == nullptr) return {now, 0};
  return {now, static_cast<std::int32_t>(local.tm_gmtoff)};
}

}  // namespace host
