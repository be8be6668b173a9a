#pragma once
// A real target file whose write-backs go through a test's own FileUpdate: for tests that log
// or fail the write-back's steps while the file itself stays the system's.
#include <cstdint>
#include <memory>
#include <string>

#include "patchfile/target_file.h"

namespace testsupport {

class UpdateWrappingFile : public patchfile::TargetFile {
 public:
  explicit UpdateWrappingFile(std::unique_ptr<patchfile::TargetFile> real)
      : real_(std::move(real)) {}
  int Size(std::int64_t& size) override { return real_->Size(size); }
  int ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) override {
    return real_->ReadAt(offset, data, count, done);
  }
  int WriteAt(std::int64_t offset, const void* data, std::size_t count,
              std::size_t& done) override {
    return real_->WriteAt(offset, data, count, done);
  }
  int Sync() override { return real_->Sync(); }
  int StartUpdate(std::unique_ptr<patchfile::FileUpdate>& update) override {
    std::unique_ptr<patchfile::FileUpdate> real;
    if (const int result = real_->StartUpdate(real)) return result;
    update = Wrap(std::move(real));
    return 0;
  }
  std::string LastRefusal() const override { return real_->LastRefusal(); }
  int GetModTime(patchfile::FileTime& time) override { return real_->GetModTime(time); }
  int SetModTime(const patchfile::FileTime& time) override { return real_->SetModTime(time); }
  int Close() override { return real_->Close(); }

 protected:
  // The update the write-back is given in place of the system's.
  virtual std::unique_ptr<patchfile::FileUpdate> Wrap(
      std::unique_ptr<patchfile::FileUpdate> real) = 0;

 private:
  std::unique_ptr<patchfile::TargetFile> real_;
};

}  // namespace testsupport
