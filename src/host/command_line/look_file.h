#pragma once
#include <cstddef>
#include <string_view>

#include "driver/look.h"

namespace host {

// Looks read from the system's files by their Linux names, as they stand (no DOS rule), or
// from standard input for "-". A pipe or a FIFO will do, as from a shell's <(...); a look
// larger than kMaxBytes is no look and is not read on (EFBIG).
class PosixLookSource final : public driver::LookSource {
 public:
  static constexpr std::size_t kMaxBytes = 1 << 20;
  driver::LookText Read(std::string_view name) override;
};

}  // namespace host
