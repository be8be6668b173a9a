#include "host/command_line/look_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/files/file_calls.h"
#include "host/unique_fd.h"

namespace host {
namespace {

driver::LookText ReadAll(int fd) {
  driver::LookText look;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {{}, errno};
    if (n == 0) return look;
    look.text.append(buffer, static_cast<std::size_t>(n));
    if (look.text.size() > PosixLookSource::kMaxBytes) return {{}, EFBIG};
  }
}

}  // namespace

driver::LookText PosixLookSource::Read(std::string_view name) {
  if (name == "-") return ReadAll(STDIN_FILENO);
  UniqueFd fd;
  if (int err = OpenRetrying(std::string(name).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, fd)) {
    return {{}, err};
  }
  return ReadAll(fd.Get());
}

}  // namespace host
