/*
 * Closes the descriptor held, if any, before taking the new one.
 */
#include "host/unique_fd.h"

#include <unistd.h>

namespace host {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace host
