#pragma once
// The whole write-back on a file named by its host path: for tests of what it does to files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/target_opener.h"
#include "patchfile/patch_file.h"
#include "patchfile/write_back.h"
#include "support/logged_update.h"
#include "support/temp_dir.h"
#include "support/update_wrapping_file.h"

namespace testsupport {

// A system file whose write-backs log their steps (and fail on cue: LoggedUpdate).
class StepLoggedFile : public UpdateWrappingFile {
 public:
  StepLoggedFile(std::unique_ptr<patchfile::TargetFile> real, std::vector<std::string>& steps,
                 const std::map<std::string, int>& faults)
      : UpdateWrappingFile(std::move(real)), steps_(steps), faults_(faults) {}

 protected:
  std::unique_ptr<patchfile::FileUpdate> Wrap(
      std::unique_ptr<patchfile::FileUpdate> real) override {
    return std::make_unique<LoggedUpdate>(std::move(real), steps_, faults_);
  }

 private:
  std::vector<std::string>& steps_;
  const std::map<std::string, int>& faults_;
};

// Opens host paths as they are, with these options; the write-backs' steps go to steps, and
// those named in faults fail with the errno value given.
class HostPathOpener : public patchfile::TargetOpener {
 public:
  explicit HostPathOpener(host::OpenOptions options = {}) : options_(options) {}
  int Open(std::string_view path, patchfile::Access access,
           std::unique_ptr<patchfile::TargetFile>& file) override {
    host::OpenOptions options = options_;
    options.read_only = access == patchfile::Access::ReadOnly;
    std::unique_ptr<patchfile::TargetFile> real;
    if (int err = host::OpenRegularFile(std::string(path), real, options)) return err;
    file = std::make_unique<StepLoggedFile>(std::move(real), steps, faults);
    return 0;
  }

  std::map<std::string, int> faults;
  std::vector<std::string> steps;

 private:
  host::OpenOptions options_;
};

// The lines a write-back wrote as it went.
struct NoticedLines : patchfile::WriteBackNotices {
  void WaitingForLock(std::string_view holder) override {
    lines.push_back("waiting for " + std::string(holder));
  }
  void RemovedLeftover(std::string_view name) override {
    lines.push_back("removed " + std::string(name));
  }
  void KeptLookalike(std::string_view name, std::string_view why) override {
    lines.push_back("kept " + std::string(name) + ": " + std::string(why));
  }
  void StuckLeftover(std::string_view name, std::string_view why) override {
    lines.push_back("stuck " + std::string(name) + ": " + std::string(why));
  }
  // Logged among the update's steps, where given, to show where it comes.
  void BeforeWrite() override {
    if (steps != nullptr) steps->push_back("BeforeWrite");
  }
  std::vector<std::string> lines;
  std::vector<std::string>* steps = nullptr;
};

// Writes bytes at offset into target (opened and not yet written), checking first that the
// file is as it is now, with every step of the write-back.
inline patchfile::WriteBackResult WriteBackAt(patchfile::PatchFile& target, std::int64_t offset,
                                              const Bytes& bytes, NoticedLines& notices) {
  std::int64_t size = 0;
  target.ReadSize(size);
  Bytes as_read(bytes.size());
  target.ReadBlockAt(offset, as_read.data(), static_cast<std::uint16_t>(as_read.size()));
  if (const std::uint16_t error = target.TakeError()) {
    return {patchfile::WriteBackResult::Kind::Failed, error, target.ErrorReason()};
  }
  return patchfile::WriteBack(target, {size, offset, as_read, 0, bytes}, notices);
}

// The same on the file at path, opened for the purpose; gives 0 or the errno value of the
// step that failed (ESTALE for a file changed since it was opened), and its words in words.
inline int WriteBackAt(const std::string& path, std::int64_t offset, const Bytes& bytes,
                       std::string& words, const host::OpenOptions& options = {}) {
  HostPathOpener opener(options);
  patchfile::PatchFile target(opener);
  if (const dos::InitResult opened = target.Init(path, patchfile::kStampSystem); !opened) {
    return opened.Status();
  }
  NoticedLines notices;
  const patchfile::WriteBackResult result = WriteBackAt(target, offset, bytes, notices);
  words = result.words;
  switch (result.kind) {
    case patchfile::WriteBackResult::Kind::Written:
      return 0;
    case patchfile::WriteBackResult::Kind::Changed:
      return ESTALE;
    case patchfile::WriteBackResult::Kind::Cancelled:
      return ECANCELED;
    case patchfile::WriteBackResult::Kind::Failed:
      break;
  }
  return result.error - patchfile::kIoErrorOffset;
}

}  // namespace testsupport
