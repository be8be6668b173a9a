#pragma once
#include "driver/journal_store.h"

namespace host {

// The system's clock, in the local time zone (TZ, else the system's).
class SystemWallClock final : public driver::WallClock {
 public:
  driver::WallTime Now() override;
};

}  // namespace host
