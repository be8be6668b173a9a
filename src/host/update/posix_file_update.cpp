#include "host/update/posix_file_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "host/files/file_calls.h"
#include "host/files/file_contents.h"
#include "host/files/posix_target_file.h"
#include "host/names/name_walk.h"
#include "host/update/leftovers.h"
#include "host/update/lock_holder.h"

namespace host {

PosixFileUpdate::~PosixFileUpdate() {
  if (locked_ && !replaced_.Valid()) ::flock(file_.fd_.Get(), LOCK_UN);
}

int PosixFileUpdate::Same(const struct stat& other) {
  struct stat opened {};
  if (int err = Fstat(file_.fd_.Get(), opened)) return err;
  if (SameFile(other, opened)) return 0;
  words_ = "Another file stands at the name since the file was read";
  return ESTALE;
}

// ---- The file itself ----------------------------------------------------------------------

int PosixFileUpdate::Walk(WalkedName& walked) {
  return WalkName(file_.path_, walked, &words_);
}

int PosixFileUpdate::OpenForWriting() {
  words_.clear();
  WalkedName walked;
  if (int err = Walk(walked)) return err;
  int err = OpenWalked(walked, O_RDWR | kTargetOpenFlags, write_fd_);
  if (err == EPERM) words_ = FrozenRefusal(file_.fd_.Get(), false);
  if (err != 0) return err;  // ETXTBSY among them: a program runs from the file
  struct stat st {};
  if (int stat_err = Fstat(write_fd_.Get(), st)) return stat_err;
  if (int same_err = Same(st)) return same_err;
  return ClearNonBlocking(write_fd_.Get());
}

int PosixFileUpdate::Lock(const patchfile::LockWaitNotice& waiting) {
  words_.clear();
  std::string holder;
  const int err = LockExclusive(file_.fd_.Get(), file_.lock_wait_, [&] {
    // Locked for this run by whoever started it: held as long as the run holds that descriptor.
    if (LockedThroughInheritedDescriptor(file_.fd_.Get())) return true;
    holder = LockHolderOf(file_.fd_.Get());
    if (waiting) waiting(holder);
    return false;
  });
  if (err == EALREADY) return 0;
  if (err == EWOULDBLOCK) {
    const auto wait = file_.lock_wait_;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    std::string who = holder.empty() ? "Another process" : holder;
    who[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(who[0])));
    words_ = who + " kept the file locked for " +
             (seconds >= 1 ? std::to_string(seconds) + " seconds"
                           : std::to_string(wait.count()) + " ms");
  }
  if (err == 0) locked_ = true;
  return err;
}

int PosixFileUpdate::RemoveLeftovers(patchfile::Leftovers& found) {
  if (int err = FindFolder()) return err;
  const int err = RemoveCopyFolders(folder_fd_.Get(), base_, found);
  // A folder the user may write and enter but not read: nothing in it can be looked for, and
  // nothing the user could not see is in the way of this write-back.
  if (err == EACCES) return 0;
  if (err != 0)
    return Fail(words_, "The file's folder cannot be searched for a killed run's copy", err);
  return 0;
}

int PosixFileUpdate::CheckAtName() {
  words_.clear();
  WalkedName walked;
  if (int err = Walk(walked)) return err;
  struct stat now {};
  if (int err = StatWalked(walked, now)) return err;
  return Same(now);
}

int PosixFileUpdate::CarriesPrivileges(bool& carries) {
  if (int err = metadata_.ReadPrivileges(file_.fd_.Get(), words_)) return err;
  carries = metadata_.CarriesPrivileges();
  return 0;
}

int PosixFileUpdate::WriteInPlace(std::int64_t offset, const void* data, std::size_t count,
                                  std::size_t& done) {
  done = 0;
  words_.clear();
  if (!write_fd_.Valid()) return EBADF;
  if (int err = metadata_.CheckRestorable(write_fd_.Get(), words_)) return err;
  const int result = WriteFully(write_fd_.Get(), offset, data, count, done);
  if (done == 0) return result;
  const int restored = metadata_.RestoreTo(write_fd_.Get(), words_);
  return result != 0 ? result : restored;
}

int PosixFileUpdate::SyncInPlace() {
  return Fsync(write_fd_.Get());
}

// ---- A copy that takes the file's place ---------------------------------------------------

int PosixFileUpdate::FindFolder() {
  if (folder_fd_.Valid()) return 0;
  // Through a symbolic link the file to replace is the one it leads to, not the link.
  WalkedName walked;
  if (int err = Walk(walked)) {
    if (words_.empty()) words_ = StepFailed("The file's real name cannot be found", err);
    return err;
  }
  real_path_ = walked.whole;
  folder_ = DirectoryOf(real_path_);
  base_ = walked.entry;
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int err = OpenAtRetrying(walked.folder.Get(), ".", flags, folder_fd_);
  // A folder the user may enter but not read still leads to the file: no copy goes there
  // (CheckReplaceable), but a write in place needs nothing more.
  if (err == EACCES) {
    folder_fd_ = std::move(walked.folder);
    err = 0;
  }
  return err == 0 ? 0 : Fail(words_, "The file's folder cannot be opened", err);
}

int PosixFileUpdate::CheckStillOneFile() {
  struct stat now {};
  if (::fstatat(folder_fd_.Get(), base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (int err = Same(now)) return err;
  if (now.st_nlink > 1) {
    const auto others = static_cast<unsigned long>(now.st_nlink - 1);
    words_ = "The file has " + std::to_string(others) + " other hard link" +
             (others == 1 ? "" : "s") + ", which a replacement would split";
    return EMLINK;
  }
  return 0;
}

int PosixFileUpdate::CheckNotFrozen() {
  words_ = FrozenRefusal(file_.fd_.Get(), false);
  if (words_.empty()) words_ = FrozenRefusal(folder_fd_.Get(), true);
  return words_.empty() ? 0 : EPERM;
}

int PosixFileUpdate::CheckReplaceable() {
  words_.clear();
  if (int err = FindFolder()) return err;
  if (int err = CheckStillOneFile()) return err;
  if (int err = CheckNotFrozen()) return err;
  if (::faccessat(folder_fd_.Get(), ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
    return Fail(words_, "The file's folder takes no copy to replace it", errno);
  }
  // Only root can give a copy another user's ownership.
  struct stat st {};
  if (int err = Fstat(file_.fd_.Get(), st)) return err;
  if (::geteuid() != 0 && st.st_uid != ::geteuid()) {
    words_ = "The file belongs to another user, whom a copy could not be given to";
    return EPERM;
  }
  return 0;
}

int PosixFileUpdate::MakeCopy() {
  words_.clear();
  if (int err = FindFolder()) return err;
  FileMetadata metadata;
  if (int err = metadata.Read(file_.fd_.Get(), words_)) return err;
  metadata_ = std::move(metadata);
  if (int err = copy_.Create(folder_fd_.Get(), base_, words_)) return err;
  if (int err = metadata_.RemoveOthersFrom(copy_.Fd(), words_)) return err;
  if (int err = metadata_.GiveOwnerTo(copy_.Fd(), words_)) return err;
  if (int err = metadata_.GiveFlagsTo(copy_.Fd(), words_)) return err;
  const int err = CopyContents(file_.fd_.Get(), copy_.Fd(), metadata_.Stat().st_size);
  return err == 0 ? 0 : Fail(words_, "The file cannot be copied", err);
}

int PosixFileUpdate::WriteCopy(std::int64_t offset, const void* data, std::size_t count,
                               std::size_t& done) {
  words_.clear();
  return WriteFully(copy_.Fd(), offset, data, count, done);
}

int PosixFileUpdate::FinishCopy() {
  words_.clear();
  if (int err = Fsync(copy_.Fd())) return err;
  // Set-id bits and the capability only now, on contents that are complete and on disk.
  if (int err = metadata_.GiveTheRestTo(copy_.Fd(), words_)) return err;
  if (int err = Fsync(copy_.Fd())) return err;
  return copy_.Name(words_);
}

int PosixFileUpdate::Exchange() {
  words_.clear();
  return copy_.Exchange(words_);
}

int PosixFileUpdate::CheckExchanged() {
  words_.clear();
  struct stat out {};
  if (int err = copy_.StatAtCopyName(out, words_)) return err;
  if (Same(out) == 0) return 0;
  words_ = "Another file took the name while the copy was made; it stands there as it was";
  return ESTALE;
}

int PosixFileUpdate::ExchangeBack() {
  std::string why;
  const int err = copy_.Exchange(why);
  if (err == 0) return 0;
  // The file that came out of the name stands in the copy's folder: it must not go with it.
  copy_.Keep();
  words_ += "; " + why + ", so " + folder_ + "/" + copy_.FolderName() + " keeps the other file";
  return err;
}

int PosixFileUpdate::SyncFolder() {
  return Fsync(folder_fd_.Get());
}

void PosixFileUpdate::Commit() {
  replaced_ = file_.Adopt(copy_.Release(), real_path_);
}

}  // namespace host
