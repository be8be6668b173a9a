#include "host/update/replacement_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "host/files/file_calls.h"

namespace host {
namespace {

constexpr char kMark[] = ".huepatch-";
constexpr std::size_t kRandomChars = 6;

constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

int ReplacementCopy::RandomName(std::string& name) const {
  unsigned char random[kRandomChars];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return errno;
  name = CopyFolderPattern(base_);
  for (std::size_t i = 0; i < kRandomChars; ++i) {
    name[name.size() - kRandomChars + i] = kNameChars[random[i] % (sizeof kNameChars - 1)];
  }
  return 0;
}

std::string CopyFolderPattern(const std::string& base) {
  return "." + base + kMark + std::string(kRandomChars, 'X');
}

bool IsCopyFolderName(const std::string& entry, const std::string& base) {
  const std::string stem = "." + base + kMark;
  return entry.size() == stem.size() + kRandomChars && entry.starts_with(stem);
}

void ReplacementCopy::Keep() {
  kept_ = true;
  const std::string kept = private_name_ + ".kept";
  if (::renameat(folder_fd_, private_name_.c_str(), folder_fd_, kept.c_str()) == 0) {
    private_name_ = kept;
  }
}

ReplacementCopy::~ReplacementCopy() {
  Remove();
}

// EAGAIN when the folder just made at private_name_ went before it was locked, or is held by
// another run's clean-up now: one whose lock guards a file moved onto the name meanwhile (an
// upgrade) may take it for a killed run's. Locked and still at its name, no clean-up takes it.
int ReplacementCopy::LockPrivateFolder(std::string& why) {
  const int err = OpenAtRetrying(folder_fd_, private_name_.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, private_fd_);
  if (err == ENOENT) return EAGAIN;
  if (err != 0) return Fail(why, "The copy's folder cannot be opened", err);
  const bool held = ::flock(private_fd_.Get(), LOCK_EX | LOCK_NB) != 0;
  if (held && errno != EWOULDBLOCK) return Fail(why, "The copy's folder cannot be locked", errno);
  struct stat opened {};
  struct stat named {};
  if (::fstat(private_fd_.Get(), &opened) != 0) {
    return Fail(why, "The copy's folder cannot be opened", errno);
  }
  if (::fstatat(folder_fd_, private_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return EAGAIN;
    return Fail(why, "The copy's folder cannot be looked at", errno);
  }
  if (!SameFile(opened, named)) return EAGAIN;
  if (held) {  // the clean-up may let it go again: it is empty, and goes
    ::unlinkat(folder_fd_, private_name_.c_str(), AT_REMOVEDIR);
    return EAGAIN;
  }
  return 0;
}

int ReplacementCopy::MakePrivateFolder(std::string& why) {
  // Made in the folder open as folder_fd_, by no path: a name on the way may lead elsewhere now.
  int err = EAGAIN;
  for (int tries = 0; (err == EEXIST || err == EAGAIN) && tries < 100; ++tries) {
    private_fd_.Reset();
    std::string name;
    err = RandomName(name);
    if (err == 0 && ::mkdirat(folder_fd_, name.c_str(), 0700) != 0) err = errno;
    if (err != 0) continue;
    private_name_ = std::move(name);  // the folder is this run's to remove from here on
    err = LockPrivateFolder(why);
    if (err == EAGAIN) private_name_.clear();  // gone, or going with the clean-up that holds it
  }
  if (err == EAGAIN) err = EBUSY;
  if (err != 0) {
    return why.empty() ? Fail(why, "No folder for the copy can be made in the file's folder", err)
                       : err;
  }
  // Where others may rename entries (a folder writable by them, not sticky), the name may now
  // hold a folder of theirs.
  struct stat st {};
  if (::fstat(private_fd_.Get(), &st) != 0)
    return Fail(why, "The copy's folder cannot be opened", errno);
  if (st.st_uid != ::geteuid()) {
    why = "The copy's folder was taken by another user as it was made";
    return EPERM;
  }
  // A default ACL of the file's folder would give others a way in: the folder is 0700 alone.
  for (const char* acl : {"system.posix_acl_access", "system.posix_acl_default"}) {
    if (::fremovexattr(private_fd_.Get(), acl) != 0 && errno != ENODATA && errno != ENOTSUP) {
      return Fail(why, "The copy's folder cannot be made private", errno);
    }
  }
  if (::fchmod(private_fd_.Get(), 0700) != 0) {
    return Fail(why, "The copy's folder cannot be made private", errno);
  }
  return 0;
}

int ReplacementCopy::Create(int folder_fd, const std::string& base, std::string& why) {
  folder_fd_ = folder_fd;
  base_ = base;
  if (int err = MakePrivateFolder(why)) return err;
  int got = ::openat(private_fd_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (got < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {  // no unnamed files here
    got = ::openat(private_fd_.Get(), base_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    named_ = got >= 0;
  }
  if (got < 0) return Fail(why, "No copy can be made in the file's folder", errno);
  fd_.Reset(got);
  // Once it has taken the file's place the copy is the file at the name: locked from the
  // start, every other write-back of the name waits until this run's folder is gone.
  if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
    return Fail(why, "The copy cannot be locked", errno);
  }
  return 0;
}

int ReplacementCopy::Name(std::string& why) {
  if (named_) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  int done = ::linkat(AT_FDCWD, self.c_str(), private_fd_.Get(), base_.c_str(), AT_SYMLINK_FOLLOW);
  if (done != 0 && errno == ENOENT) {  // no /proc: the way that needs CAP_DAC_READ_SEARCH
    done = ::linkat(fd_.Get(), "", private_fd_.Get(), base_.c_str(), AT_EMPTY_PATH);
  }
  if (done != 0) return Fail(why, "The copy cannot be given a name in its folder", errno);
  named_ = true;
  return 0;
}

int ReplacementCopy::Exchange(std::string& why) {
  if (::renameat2(private_fd_.Get(), base_.c_str(), folder_fd_, base_.c_str(), RENAME_EXCHANGE) !=
      0) {
    return Fail(why, "The copy and the file cannot swap names", errno);
  }
  return 0;
}

int ReplacementCopy::StatAtCopyName(struct stat& st, std::string& why) const {
  if (::fstatat(private_fd_.Get(), base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(why, "What came out of the name cannot be looked at", errno);
  }
  return 0;
}

// What stands in the private folder goes with it: the unfinished copy, or the old file.
void ReplacementCopy::Remove() {
  if (private_name_.empty() || kept_) return;
  if (named_ && private_fd_.Valid()) ::unlinkat(private_fd_.Get(), base_.c_str(), 0);
  private_fd_.Reset();
  ::unlinkat(folder_fd_, private_name_.c_str(), AT_REMOVEDIR);
}

}  // namespace host
