#include "host/replacement_copy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "host/file_calls.h"

namespace host {
namespace {

// DIR/.NAME.huepatch-XXXXXX for DIR/NAME; mkostemp fills in the Xs.
std::string TempPattern(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + ".huepatch-XXXXXX";
}

void FillIn(std::string& pattern, std::mt19937& random) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
    pattern[i] = kChars[random() % (sizeof kChars - 1)];
  }
}

}  // namespace

ReplacementCopy::~ReplacementCopy() {
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
}

int ReplacementCopy::Create(const std::string& target_path, std::string& why) {
  target_ = target_path;
  const std::string dir = DirectoryOf(target_path);
  int err = OpenRetrying(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600, fd_);
  if (err == EOPNOTSUPP || err == EISDIR) {  // no unnamed files here: a hidden name, then
    std::string name = TempPattern(target_path);
    const int got = ::mkostemp(name.data(), O_CLOEXEC);
    err = got < 0 ? errno : 0;
    if (got >= 0) {
      fd_.Reset(got);
      temp_name_ = std::move(name);
    }
  }
  if (err != 0) why = StepFailed("No copy can be made in the file's folder", err);
  return err;
}

int ReplacementCopy::TakePlaceOf(std::string& why) {
  if (temp_name_.empty()) {
    if (int err = LinkUnderTemporaryName(why)) return err;
  }
  if (::rename(temp_name_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    why = StepFailed("The copy cannot take the file's place", err);
    return err;
  }
  temp_name_.clear();
  return 0;
}

// A name can only be given to an unnamed file by linking it; rename then puts it over the
// target. The name stands only between the two calls, once the copy is complete.
int ReplacementCopy::LinkUnderTemporaryName(std::string& why) {
  std::mt19937 random{std::random_device{}()};
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempPattern(target_);
    FillIn(name, random);
    int done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (done != 0 && errno == ENOENT) {  // no /proc: the way that needs CAP_DAC_READ_SEARCH
      done = ::linkat(fd_.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    }
    if (done == 0) {
      temp_name_ = std::move(name);
      return 0;
    }
    if (errno != EEXIST) break;
  }
  const int err = errno;
  why = StepFailed("The copy cannot be given a name in the file's folder", err);
  return err;
}

}  // namespace host
