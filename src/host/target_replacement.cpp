#include <stdlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/file_calls.h"
#include "host/file_metadata.h"
#include "host/posix_target_file.h"
#include "host/replacement_copy.h"

// The replacement of a running program's file: a complete copy with the new bytes, written
// beside it, given everything the file has, and renamed over it.
namespace host {
namespace {

int CopyAll(int from, int to, std::int64_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (std::int64_t offset = 0; offset < size;) {
    std::size_t got = 0;
    if (int err = ReadFully(from, offset, buffer.data(), buffer.size(), got)) return err;
    if (got == 0) break;  // the file shrank meanwhile: the copy ends where it ends
    std::size_t put = 0;
    if (int err = WriteFully(to, offset, buffer.data(), got, put)) return err;
    if (put < got) return ENOSPC;
    offset += static_cast<std::int64_t>(got);
  }
  return 0;
}

}  // namespace

int PosixTargetFile::Replace(std::int64_t offset, const void* data, std::size_t count,
                             std::size_t& done) {
  done = 0;
  // Through a symbolic link the file to replace is the one it leads to, not the link.
  char* real = ::realpath(path_.c_str(), nullptr);
  if (real == nullptr) return errno;
  const std::string real_path(real);
  ::free(real);
  if (int err = CheckStillOneFile(real_path)) return err;
  if (int err = CheckNotFrozen(real_path)) return err;
  FileMetadata metadata;
  if (int err = metadata.Read(fd_.Get(), refusal_)) return err;

  ReplacementCopy copy;
  if (int err = copy.Create(real_path, refusal_)) return err;
  if (int err = metadata.RemoveOthersFrom(copy.Fd(), refusal_)) return err;
  if (int err = metadata.GiveOwnerTo(copy.Fd(), refusal_)) return err;
  if (int err = CopyAll(fd_.Get(), copy.Fd(), metadata.Stat().st_size)) return err;
  std::size_t put = 0;
  if (int err = WriteFully(copy.Fd(), offset, data, count, put)) return err;
  if (put < count) return 0;  // short: nothing replaced, done stays 0
  if (int err = Fsync(copy.Fd())) return err;
  // Set-id bits and the capability only now, on contents that are complete and on disk.
  if (int err = metadata.GiveTheRestTo(copy.Fd(), refusal_)) return err;
  if (int err = Fsync(copy.Fd())) return err;
  if (int err = CheckStillOneFile(real_path)) return err;
  if (int err = copy.TakePlaceOf(refusal_)) return err;

  replaced_ = std::exchange(fd_, copy.Release());
  path_ = real_path;
  metadata_ = std::move(metadata);
  update_ = Update::Replaced;
  done = count;
  // The rename itself must reach the disk before success is reported.
  return SyncDirectoryOf(real_path);
}

int PosixTargetFile::CheckStillOneFile(const std::string& real_path) {
  struct stat now {};
  if (::lstat(real_path.c_str(), &now) != 0) return errno;
  if (int err = CheckSame(now)) return err;
  if (now.st_nlink > 1) {
    const auto others = static_cast<unsigned long>(now.st_nlink - 1);
    refusal_ = "The file has " + std::to_string(others) + " other hard link" +
               (others == 1 ? "" : "s") + ", which a replacement would split";
    return EMLINK;
  }
  return 0;
}

int PosixTargetFile::CheckNotFrozen(const std::string& real_path) {
  refusal_ = FrozenRefusal(fd_.Get(), false);
  if (refusal_.empty()) {
    UniqueFd dir;
    if (int err = OpenRetrying(DirectoryOf(real_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                               0, dir)) {
      return err;
    }
    refusal_ = FrozenRefusal(dir.Get(), true);
  }
  return refusal_.empty() ? 0 : EPERM;
}

}  // namespace host
