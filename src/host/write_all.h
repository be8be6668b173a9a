#pragma once
#include <signal.h>

#include <cstddef>
#include <string_view>

namespace host {

// Writes all of bytes to fd, EINTR retried, waiting for room where the fd does not block;
// false when a write fails or places nothing. Async-signal-safe: write() and poll() only, so
// signal handlers use it too.
bool WriteAll(int fd, std::string_view bytes);

// As WriteAll on an fd that does not block, but waits for room at most `patience_ms` in
// all; false when the reader took nothing for that long. Async-signal-safe (clock_gettime
// too).
bool WriteWithin(int fd, std::string_view bytes, int patience_ms);

// As WriteWithin on an fd that blocks and cannot be given a description of its own that does
// not (a socket; a terminal that cannot be opened again): after each report of room it writes
// one byte, which surely fits, so that no write can wait past patience_ms.
bool WriteBytewiseWithin(int fd, std::string_view bytes, int patience_ms);

// How long a terminal that stopped reading gets for the bytes that give it back.
inline constexpr int kGiveBackPatienceMs = 1000;

// For the bytes that give a terminal back, which a terminal that stops reading must never
// hold up: WriteWithin, and when that runs out, what the terminal has not taken is dropped
// (tcflush) and the bytes tried once more without waiting. Async-signal-safe (tcflush too),
// for the signal paths.
void WriteDroppingStuck(int fd, std::string_view bytes, int patience_ms);

// As WriteAll on an fd that does not block, with the signals held by the caller let in
// while it waits for room (`waiting_mask`: the mask to wait with), so that a terminal that
// stops reading never holds an ending signal back. After a signal, `give_up()` says whether
// the rest is dropped; false then.
bool WriteLettingSignalsIn(int fd, std::string_view bytes, const sigset_t& waiting_mask,
                           bool (*give_up)());

// For a stream someone else reads (standard output, standard error), which blocks: waits for
// room in a poll, rechecked every tenth of a second, and writes what surely fits, so that a
// reader that stops reading never holds the run past give_up() (a Ctrl+C or an end asked,
// also while held back). 0 once all is written; ECANCELED when it gave up, else the errno
// value of the write that failed (EIO for one that placed nothing); done counts the bytes
// placed either way.
int WriteUntilGivenUp(int fd, std::string_view bytes, bool (*give_up)(), std::size_t& done);

}  // namespace host
