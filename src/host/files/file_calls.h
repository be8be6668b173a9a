#pragma once
// The system's file calls as the file layer uses them: 0 or the errno value, EINTR retried.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/unique_fd.h"

namespace host {

// Reads until count bytes, an error, or the end of the file; done tells how many arrived.
int ReadFully(int fd, std::int64_t offset, void* data, std::size_t count, std::size_t& done);
// Writes until count bytes are placed, an error, or a write that places nothing (no room);
// done tells how many were placed, also when it fails.
int WriteFully(int fd, std::int64_t offset, const void* data, std::size_t count, std::size_t& done);
int Fsync(int fd);
int Fstat(int fd, struct stat& st);
int OpenRetrying(const char* path, int flags, mode_t mode, UniqueFd& fd);
// The same for a name in the folder open as dir.
int OpenAtRetrying(int dir, const char* name, int flags, UniqueFd& fd, mode_t mode = 0);

// Flags of every open of a target besides its access mode. O_NONBLOCK: should the name have
// become a FIFO or a device meanwhile, the open returns; ClearNonBlocking then makes reads
// and writes of the regular file block as usual.
inline constexpr int kTargetOpenFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
int ClearNonBlocking(int fd);

// An exclusive flock on fd, waiting at most `wait` for another holder to let go (EWOULDBLOCK
// then); waiting is called once, when the wait begins, and ends it with EALREADY where it
// answers that the lock is the caller's already. Polled, so that a wait never outlasts its
// bound, whatever the signal mask, and so that a Ctrl+C or a termination signal, pending or
// held back, ends it at once (ECANCELED): the signal itself still comes when let through.
int LockExclusive(int fd, std::chrono::milliseconds wait,
                  const std::function<bool()>& waiting = {});

// The words for a step of the file layer that failed: "STEP: the system's error text".
std::string StepFailed(std::string_view step, int err);
// Puts those words in why and gives err back, for `return Fail(why, "STEP", err);`.
int Fail(std::string& why, std::string_view step, int err);

bool SameFile(const struct stat& a, const struct stat& b);
// The kind of file a mode is, in a user's words: "a regular file", "a folder", "a FIFO" ...
const char* KindOf(mode_t mode);
// The user's name, or "user N" when the system has none for the id.
std::string UserName(uid_t uid);
// The directory a path's last component stands in ("." for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace host
