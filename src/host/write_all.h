#pragma once
#include <signal.h>

#include <string_view>

namespace host {

// Writes all of bytes to fd, EINTR retried, waiting for room where the fd does not block;
// false when a write fails or places nothing. Async-signal-safe: write() and poll() only, so
// signal handlers use it too.
bool WriteAll(int fd, std::string_view bytes);

// As WriteAll on an fd that does not block, but waits for room at most `patience_ms` in
// all; false when the reader took nothing for that long. Async-signal-safe (clock_gettime
// too): the ending signal handlers give a terminal that stopped reading about a second.
bool WriteWithin(int fd, std::string_view bytes, int patience_ms);

// As WriteAll on an fd that does not block, with the signals held by the caller let in
// while it waits for room (`waiting_mask`: the mask to wait with), so that a terminal that
// stops reading never holds an ending signal back. After a signal, `give_up()` says whether
// the rest is dropped; false then.
bool WriteLettingSignalsIn(int fd, std::string_view bytes, const sigset_t& waiting_mask,
                           bool (*give_up)());

}  // namespace host
