#include "host/journal/journal_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/files/file_calls.h"
#include "host/unique_fd.h"

namespace host {
namespace {

constexpr const char* kCurrent = "journal";
constexpr const char* kOlder = "journal.old";
// O_NONBLOCK: a FIFO or a device planted at a file's place never holds the open.
constexpr int kFileFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// The words for a place of the journal that cannot be used.
std::string Refused(const std::string& place, std::string_view why) {
  return place + " " + std::string(why);
}

// Why what stands at name in dir (found without following it) cannot be a journal's folder or
// file, after an open refused with err; the system's text where it is none of these.
std::string WhyNotOpened(int dir, const char* name, const std::string& place, int err) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return Refused(place, "is a symbolic link, which the journal never follows");
  }
  return StepFailed(place, err);
}

// The journal's folder and files must be the user's own: another's could be read or changed
// by that user, or be a trap set for this one.
std::string WhyNotOurs(const struct stat& st, const std::string& place, bool folder) {
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    return Refused(place, folder ? "is not a folder" : "is not a regular file");
  }
  if (st.st_uid != ::geteuid()) {
    return Refused(place, "belongs to user " + std::to_string(st.st_uid) + ", not to this one");
  }
  if (!folder && st.st_nlink != 1) return Refused(place, "has another name (a hard link)");
  return {};
}

// Makes the folder name in the folder open as dir (place: dir's name) where it is missing,
// mode 0700 as the XDG rule asks; but never in a folder of another user than this one or
// root: one that root made in a user's home (sudo keeps HOME) would be root's there, and
// keep the user out of it.
int MakeFolderIn(int dir, const std::string& place, const char* name, std::string& words) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (int err = Fstat(dir, st)) return Fail(words, place, err);
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    words = Refused(place, "belongs to user " + std::to_string(st.st_uid) +
                               ", and the journal makes no folder in another user's");
    return EPERM;
  }
  if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) {
    // Appended, not "/" + a temporary: g++ 12 at -O2 warns falsely (-Wrestrict) on that.
    std::string made = place == "/" ? std::string() : place;
    made += '/';
    made += name;
    return Fail(words, made, errno);
  }
  return 0;
}

// Makes each folder of path that is missing, as MakeFolderIn does.
int MakeFolders(const std::string& path, std::string& words) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    const std::string name = part.substr(part.rfind('/') + 1);
    if (name.empty()) continue;  // "//" in the path
    const std::string parent = DirectoryOf(part);
    UniqueFd parent_fd;
    if (int err = OpenRetrying(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, parent_fd)) {
      return Fail(words, parent, err);
    }
    if (int err = MakeFolderIn(parent_fd.Get(), parent, name.c_str(), words)) return err;
  }
  return 0;
}

// The journal's folder, opened without following a link, checked to be the user's; with
// create, made where missing and given mode 0700. ENOENT without words: there is none.
int OpenFolder(const std::string& folder, bool create, UniqueFd& fd, std::string& words) {
  if (folder.empty()) {
    words = "no folder for it: neither XDG_STATE_HOME nor HOME is an absolute path";
    return ENOENT;
  }
  const std::string parent = DirectoryOf(folder);
  const std::string base = folder.substr(folder.rfind('/') + 1);
  if (create) {
    if (int err = MakeFolders(parent, words)) return err;
  }
  UniqueFd parent_fd;
  if (int err = OpenRetrying(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, parent_fd)) {
    if (err != ENOENT || create) words = StepFailed(parent, err);
    return err;
  }
  if (create) {
    if (int err = MakeFolderIn(parent_fd.Get(), parent, base.c_str(), words)) return err;
  }
  if (int err = OpenAtRetrying(parent_fd.Get(), base.c_str(), O_RDONLY | O_DIRECTORY | kFileFlags,
                               fd, 0)) {
    if (err != ENOENT || create) words = WhyNotOpened(parent_fd.Get(), base.c_str(), folder, err);
    return err;
  }
  struct stat st {};
  if (int err = Fstat(fd.Get(), st)) return Fail(words, folder, err);
  words = WhyNotOurs(st, folder, true);
  if (!words.empty()) return EPERM;
  if (create && (st.st_mode & 07777) != 0700 && ::fchmod(fd.Get(), 0700) != 0) {
    return Fail(words, folder, errno);
  }
  return 0;
}

// A journal file in the opened folder, checked as the folder is.
int OpenFile(int dir, const char* name, int flags, const std::string& place, UniqueFd& fd,
             std::string& words) {
  if (int err = OpenAtRetrying(dir, name, flags | kFileFlags, fd, 0600)) {
    if (err != ENOENT) words = WhyNotOpened(dir, name, place, err);
    return err;
  }
  struct stat st {};
  if (int err = Fstat(fd.Get(), st)) return Fail(words, place, err);
  words = WhyNotOurs(st, place, false);
  if (!words.empty()) return EPERM;
  if ((st.st_mode & 07777) != 0600 && (flags & O_ACCMODE) != O_RDONLY &&
      ::fchmod(fd.Get(), 0600) != 0) {
    return Fail(words, place, errno);
  }
  return ClearNonBlocking(fd.Get());
}

// The current file for appending: the one there, or a new one (created says which).
int OpenForAppend(int dir, const std::string& place, UniqueFd& fd, bool& created,
                  std::string& words) {
  created = false;
  int err = OpenFile(dir, kCurrent, O_RDWR | O_APPEND | O_CREAT | O_EXCL, place, fd, words);
  if (err == EEXIST) {
    words.clear();
    return OpenFile(dir, kCurrent, O_RDWR | O_APPEND, place, fd, words);
  }
  created = err == 0;
  return err;
}

// written: how many bytes went in, also when it fails.
int WriteAppending(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// Whether a file of size bytes ends in the middle of a line (a write cut short by a crash):
// the next record then begins a line of its own. Another run's record still being appended
// looks the same; the LF then makes an empty line, which readers pass over.
bool EndsInsideALine(int fd, off_t size) {
  char last = '\n';
  return size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

// Reads the file at name in the opened folder, at most most_bytes of it; one that is not
// there is no file of the journal.
int ReadFile(int dir, const char* name, const std::string& place, std::size_t most_bytes,
             dos::JournalText& text) {
  UniqueFd fd;
  if (int err = OpenFile(dir, name, O_RDONLY, place, fd, text.words)) {
    return err == ENOENT ? 0 : err;
  }
  dos::JournalText::File file{place, {}, false};
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(text.words, place, errno);
    if (n == 0) break;
    file.text.append(buffer.data(), static_cast<std::size_t>(n));
    if (file.text.size() > most_bytes) {
      file.text.resize(most_bytes);
      file.cut = true;
      break;
    }
  }
  text.files.push_back(std::move(file));
  return 0;
}

}  // namespace

StatePlaces StatePlacesFromEnvironment() {
  StatePlaces places;
  if (const char* state = std::getenv("XDG_STATE_HOME")) places.state_home = state;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    places.home = home;
    return places;
  }
  std::vector<char> buffer(16 * 1024);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    places.home = found->pw_dir;
  }
  return places;
}

// Appends take no lock: a record is one write to a file opened O_APPEND, which the kernel
// never interleaves with another's. Only setting the full file aside is done under the
// folder's lock, and only to the file still at the name, so that two runs never both do it.
dos::JournalWrite PosixJournalStore::Append(std::string_view record, std::size_t file_bytes) {
  dos::JournalWrite result;
  UniqueFd dir;
  if (OpenFolder(folder_, true, dir, result.words) != 0) return result;
  const std::string place = folder_ + "/" + kCurrent;
  UniqueFd file;
  bool created = false;
  if (OpenForAppend(dir.Get(), place, file, created, result.words) != 0) return result;
  struct stat st {};
  if (int err = Fstat(file.Get(), st)) return {StepFailed(place, err)};
  bool set_aside = false;
  if (st.st_size > 0 && static_cast<std::size_t>(st.st_size) + record.size() > file_bytes) {
    if (int err = LockExclusive(dir.Get(), kJournalLockWait)) {
      return {StepFailed(folder_ + " (its lock)", err)};
    }
    struct stat at_name {};
    if (::fstatat(dir.Get(), kCurrent, &at_name, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(at_name, st)) {
      if (::renameat(dir.Get(), kCurrent, dir.Get(), kOlder) != 0) {
        return {StepFailed(folder_ + "/" + kOlder, errno)};
      }
      set_aside = true;
    }
    if (OpenForAppend(dir.Get(), place, file, created, result.words) != 0) return result;
    if (int err = Fstat(file.Get(), st)) return {StepFailed(place, err)};
  }
  std::string line(EndsInsideALine(file.Get(), st.st_size) ? "\n" : "");
  line += record;
  std::size_t written = 0;
  if (int err = WriteAppending(file.Get(), line, written)) {
    // What part of the record went in would spoil the next one: it goes again, unless another
    // run's record came after it. Either way readers pass over a torn line, and the next
    // record begins a line of its own.
    struct stat now {};
    if (written > 0 && Fstat(file.Get(), now) == 0 &&
        now.st_size == st.st_size + static_cast<off_t>(written)) {
      const int truncated = ::ftruncate(file.Get(), st.st_size);
      static_cast<void>(truncated);
    }
    return {StepFailed(place, err)};
  }
  if (int err = Fsync(file.Get())) return {StepFailed(place, err)};
  // A new file, or one set aside, is in the folder only once the folder is on disk.
  if (created || set_aside) {
    if (int err = Fsync(dir.Get())) return {StepFailed(folder_, err)};
  }
  return result;
}

dos::JournalText PosixJournalStore::Read(std::size_t most_bytes) {
  dos::JournalText text;
  UniqueFd dir;
  if (int err = OpenFolder(folder_, false, dir, text.words)) {
    if (err == ENOENT && text.words.empty()) return {};  // never written
    return text;
  }
  if (int err = LockExclusive(dir.Get(), kJournalLockWait)) {
    text.words = StepFailed(folder_ + " (its lock)", err);
    return text;
  }
  for (const char* name : {kOlder, kCurrent}) {
    if (ReadFile(dir.Get(), name, folder_ + "/" + name, most_bytes, text) != 0) {
      text.files.clear();
      return text;
    }
  }
  return text;
}

}  // namespace host
