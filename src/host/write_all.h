#pragma once
#include <string_view>

namespace host {

// Writes all of bytes to fd, EINTR retried; false when a write fails or places nothing.
// Async-signal-safe: write() only, so signal handlers use it too.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace host
