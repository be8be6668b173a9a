#pragma once
#include <cstddef>
#include <string_view>

#include "dos/look_source.h"

namespace host {

// Looks read from the system's files by their Linux names, as they stand (no DOS rule), or
// from standard input for "-". A pipe or a FIFO will do, as from a shell's <(...); a file on
// /proc or /sys is refused (EPERM, with the reason), as it quotes the kernel's state; a look
// larger than kMaxBytes is no look and is not read on (EFBIG). Every wait for bytes (a FIFO
// with no writer yet, a terminal) ends at once on Ctrl+C or a termination signal (ECANCELED).
// Standard input closed when the run began (now /dev/null) gives EBADF.
class PosixLookSource final : public dos::LookSource {
 public:
  static constexpr std::size_t kMaxBytes = 1 << 20;
  explicit PosixLookSource(bool input_closed_at_start = false)
      : input_closed_(input_closed_at_start) {}
  dos::LookText Read(std::string_view name) override;

 private:
  bool input_closed_;
};

}  // namespace host
