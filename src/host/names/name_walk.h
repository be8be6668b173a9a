#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "host/unique_fd.h"

namespace host {

// Where a name leads. The walk takes one component at a time from the folder before it, and
// reads and follows every symbolic link itself, so that the kernel never follows one on the
// tool's behalf: what a walk gives is where the name led when it was walked, whatever links
// others put in or take out meanwhile.
struct WalkedName {
  UniqueFd folder;    // the folder the name ends in, open as a path (O_PATH)
  std::string entry;  // the last component in it, never a link; "." when the name is a folder
  std::string whole;  // the folder's and the entry's real names (absolute, unless the working
                      // folder cannot be named)
  bool through_link = false;           // a symbolic link was followed on the way
  const char* kernel_place = nullptr;  // /proc or /sys, when a folder on the way lies on one
};

// Whether users other than the owner may add names to the folder: sticky and writable by
// others, as /tmp. A link there may be another user's trap.
bool SharedFolder(const struct stat& folder);

// Walks path. In a shared folder a link is followed only when its owner is the caller or the
// folder's owner (the kernel's protected-symlinks rule, applied whatever the system's setting
// says); another gives EACCES, and refusal, where given, names the link and why. 0, or the
// errno value of the step that failed (ELOOP past 40 links, ENOENT for an empty name); what
// the walk found up to there stays in walked (kernel_place among it).
int WalkName(std::string_view path, WalkedName& walked, std::string* refusal = nullptr);

// The walk's entry, opened with flags and O_NOFOLLOW (ELOOP should a link stand there now);
// EINTR is retried.
int OpenWalked(const WalkedName& walked, int flags, UniqueFd& fd);
// What stands at the walk's entry now, the entry itself if it has become a link.
int StatWalked(const WalkedName& walked, struct stat& st);

}  // namespace host
