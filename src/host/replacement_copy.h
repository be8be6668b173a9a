#pragma once
#include <string>

#include "host/unique_fd.h"

namespace host {

// The copy that takes a file's place, made in the file's folder. It has no name until it is
// complete (O_TMPFILE), so that a run killed meanwhile leaves nothing behind; where the file
// system cannot make such files it has a hidden name (.NAME.huepatch-XXXXXX, mode 0600) from
// the start, removed again unless the copy takes the file's place. Every operation returns 0
// or the errno value, and then sets why to the step in a user's words.
class ReplacementCopy {
 public:
  ReplacementCopy() = default;
  ReplacementCopy(const ReplacementCopy&) = delete;
  ReplacementCopy& operator=(const ReplacementCopy&) = delete;
  ~ReplacementCopy();

  int Create(const std::string& target_path, std::string& why);
  int Fd() const { return fd_.Get(); }
  // Puts the copy at the target's name (a rename, so that the name never goes missing); the
  // copy is the target afterwards.
  int TakePlaceOf(std::string& why);
  UniqueFd Release() { return std::move(fd_); }

 private:
  int LinkUnderTemporaryName(std::string& why);

  UniqueFd fd_;
  std::string target_;
  std::string temp_name_;  // the copy's name while it has one and is not yet the target
};

}  // namespace host
