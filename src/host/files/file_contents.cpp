#include "host/files/file_contents.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/files/file_calls.h"

namespace host {
namespace {

int CopyStretch(int from, int to, std::int64_t begin, std::int64_t end,
                std::vector<std::uint8_t>& buffer) {
  for (std::int64_t offset = begin; offset < end;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(end - offset, std::ssize(buffer)));
    std::size_t got = 0;
    if (int err = ReadFully(from, offset, buffer.data(), want, got)) return err;
    if (got == 0) return 0;  // the file shrank meanwhile: the copy ends where it ends
    std::size_t put = 0;
    if (int err = WriteFully(to, offset, buffer.data(), got, put)) return err;
    if (put < got) return ENOSPC;
    offset += static_cast<std::int64_t>(got);
  }
  return 0;
}

// The next stretch of data at or after offset: [begin, end); begin == size when none is left.
int NextData(int fd, std::int64_t offset, std::int64_t size, std::int64_t& begin,
             std::int64_t& end) {
  const off_t data = ::lseek(fd, offset, SEEK_DATA);
  if (data < 0) {
    if (errno != ENXIO) return errno;
    begin = end = size;  // only a hole up to the end
    return 0;
  }
  const off_t hole = ::lseek(fd, data, SEEK_HOLE);
  if (hole < 0) return errno;
  begin = std::min<std::int64_t>(data, size);
  end = std::min<std::int64_t>(hole, size);
  return 0;
}

}  // namespace

int CopyContents(int from, int to, std::int64_t size) {
  if (::ioctl(to, FICLONE, from) == 0) return 0;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (std::int64_t offset = 0; offset < size;) {
    std::int64_t begin = 0, end = 0;
    if (int err = NextData(from, offset, size, begin, end)) return err;
    if (begin >= size) break;
    if (int err = CopyStretch(from, to, begin, end, buffer)) return err;
    offset = end;
  }
  while (::ftruncate(to, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace host
