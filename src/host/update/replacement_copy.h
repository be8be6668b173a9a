#pragma once
#include <sys/stat.h>

#include <string>

#include "host/unique_fd.h"

namespace host {

// The name of the folder a replacement of the file BASE is made in: .BASE.huepatch-XXXXXX in
// the file's own folder (the Xs are random letters and digits).
std::string CopyFolderPattern(const std::string& base);
// Whether an entry of the file's folder is such a folder (or, from earlier versions, a copy
// of that name): what a killed run may have left.
bool IsCopyFolderName(const std::string& entry, const std::string& base);

// The copy that takes a file's place. It is made in a folder of its own inside the file's
// folder, mode 0700 and locked (flock) while the copy is under way, so that no other user can
// reach the copy, whatever bits it has, before it stands at the file's name, and so that the
// next run can tell a folder a killed run left from one under way. The copy has no name until
// it is complete (O_TMPFILE; where the file system cannot make such files, a mode-0600 name
// in the private folder from the start). After the exchange the old file stands in the private
// folder. The folder and what is in it go with the object. Every operation returns 0 or the
// errno value, and then sets why to the step in a user's words.
class ReplacementCopy {
 public:
  ReplacementCopy() = default;
  ReplacementCopy(const ReplacementCopy&) = delete;
  ReplacementCopy& operator=(const ReplacementCopy&) = delete;
  ~ReplacementCopy();

  // folder_fd: the file's folder, open; base: the file's name in it. The copy is locked
  // (flock) from the start.
  int Create(int folder_fd, const std::string& base, std::string& why);
  int Fd() const { return fd_.Get(); }
  // Gives the complete copy its name in the private folder.
  int Name(std::string& why);
  // Swaps the copy's name and the file's: the old file then stands in the private folder. A
  // second call swaps them back.
  int Exchange(std::string& why);
  // The file (dev, inode) that stands at the copy's name now.
  int StatAtCopyName(struct stat& st, std::string& why) const;
  UniqueFd Release() { return std::move(fd_); }
  const std::string& FolderName() const { return private_name_; }
  // The private folder stays, with what stands in it, under a name the next run's clean-up
  // of killed runs' folders does not take (BASE's folder name with ".kept" behind it).
  void Keep();

 private:
  int RandomName(std::string& name) const;
  int LockPrivateFolder(std::string& why);
  int MakePrivateFolder(std::string& why);
  void Remove();

  int folder_fd_ = -1;  // the file's folder, the caller's
  std::string base_;
  std::string private_name_;  // the private folder's name in the file's folder
  UniqueFd private_fd_;       // the private folder, locked
  UniqueFd fd_;
  bool named_ = false;  // the private folder holds an entry base_
  bool kept_ = false;
};

}  // namespace host
