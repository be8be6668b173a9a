#pragma once
#include "dos/wall_clock.h"

namespace host {

// The system's clock, in the local time zone (TZ, else the system's).
class SystemWallClock final : public dos::WallClock {
 public:
  dos::WallTime Now() override;
};

}  // namespace host
