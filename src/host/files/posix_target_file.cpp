#include "host/files/posix_target_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/files/file_calls.h"
#include "host/update/posix_file_update.h"

namespace host {

PosixTargetFile::~PosixTargetFile() {
  EndScan();
}

int PosixTargetFile::Size(std::int64_t& size) {
  struct stat st {};
  if (int err = Fstat(fd_.Get(), st)) return err;
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

int PosixTargetFile::ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) {
  return ReadFully(fd_.Get(), offset, data, count, done);
}

int PosixTargetFile::WriteAt(std::int64_t offset, const void* data, std::size_t count,
                             std::size_t& done) {
  done = 0;
  refusal_.clear();
  std::unique_ptr<patchfile::FileUpdate> update;
  int err = StartUpdate(update);
  if (err == 0) err = update->OpenForWriting();
  if (err == 0) err = update->Lock({});
  if (err == 0) err = update->CheckAtName();
  if (err == 0) {
    bool carries = false;
    err = update->CarriesPrivileges(carries);  // what the write must set again
  }
  if (err == 0) err = update->WriteInPlace(offset, data, count, done);
  if (err == 0) err = update->SyncInPlace();
  if (err != 0 && update) refusal_ = update->Words();
  return err;
}

int PosixTargetFile::Sync() {
  return Fsync(fd_.Get());
}

int PosixTargetFile::StartUpdate(std::unique_ptr<patchfile::FileUpdate>& update) {
  refusal_.clear();
  EndScan();
  if (!fd_.Valid() || !writable_) return EBADF;
  update = std::make_unique<PosixFileUpdate>(*this);
  return 0;
}

UniqueFd PosixTargetFile::Adopt(UniqueFd copy, std::string path) {
  path_ = std::move(path);
  return std::exchange(fd_, std::move(copy));
}

int PosixTargetFile::GetModTime(patchfile::FileTime& time) {
  struct stat st {};
  if (int err = Fstat(fd_.Get(), st)) return err;
  time = patchfile::FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                             static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
  return 0;
}

int PosixTargetFile::SetModTime(const patchfile::FileTime& time) {
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  times[1].tv_nsec = time.nanoseconds;
  return ::futimens(fd_.Get(), times) == 0 ? 0 : errno;
}

std::unique_ptr<patchfile::FileScan> PosixTargetFile::StartScan() {
  if (!fd_.Valid()) return nullptr;
  EndScan();  // one scan at a time
  return std::make_unique<MappedScan>(fd_.Get(), scan_window_, scan_);
}

void PosixTargetFile::EndScan() {
  if (scan_ != nullptr) scan_->End();
}

int PosixTargetFile::Close() {
  EndScan();
  if (!fd_.Valid()) return EBADF;
  // Linux releases the descriptor even when close reports EINTR; retrying could close
  // another thread's new file.
  if (::close(fd_.Release()) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace host
