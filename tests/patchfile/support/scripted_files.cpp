/*
 * Wraps real files and their scans so that tests can watch the calls and make chosen ones fail.
 * ScriptedOpener opens the real file and hands out a wrapper, which may in turn hand out a wrapped
 * scan. The wrappers keep a reference to the opener: they read its faults at each call, so a test
 * can change them while a file is open, and they write their records there.
 */
#include "patchfile/support/scripted_files.h"

namespace testsupport {
namespace {

// A scan of the real file, seen and failed on cue.
class ScriptedScan : public patchfile::FileScan {
 public:
  ScriptedScan(std::unique_ptr<patchfile::FileScan> inner, ScriptedOpener& owner)
      : inner_(std::move(inner)), owner_(owner) {}
  ~ScriptedScan() override { ++owner_.scan_ends; }

  std::size_t Window() const override { return owner_.scan_window; }
  std::size_t Alignment() const override { return owner_.scan_alignment; }
  int FindFirst(std::int64_t from, std::int64_t to, const void* needle, std::size_t len,
                std::int64_t& at) override {
    // The count of recorded scans serves as the number of this one. A failed call adds no record,
    // so the count stays put and later calls fail too: with fail_scan 1, the first succeeds and
    // the rest return the fault.
    if (owner_.faults.scan != 0 && owner_.scans.size() >= owner_.faults.fail_scan) {
      return owner_.faults.scan;
    }
    const int result = inner_->FindFirst(from, to, needle, len, at);
    owner_.scans.push_back({from, to, at});
    return result;
  }

 private:
  std::unique_ptr<patchfile::FileScan> inner_;
  ScriptedOpener& owner_;
};

class ScriptedFile : public patchfile::TargetFile {
 public:
  ScriptedFile(std::unique_ptr<patchfile::TargetFile> inner, ScriptedOpener& owner)
      : inner_(std::move(inner)), owner_(owner) {}

  int Size(std::int64_t& size) override {
    ++owner_.size_queries;
    if (owner_.faults.size != 0) return owner_.faults.size;
    return inner_->Size(size);
  }
  int ReadAt(std::int64_t offset, void* data, std::size_t count, std::size_t& done) override {
    if (owner_.faults.read != 0 && owner_.reads.size() >= owner_.faults.fail_read) {
      return owner_.faults.read;
    }
    const int result = inner_->ReadAt(offset, data, count, done);
    // Records the bytes that really arrived, not the number asked for, so a short read at the
    // file's end shows as such.
    owner_.reads.push_back({offset, done});
    return result;
  }
  int WriteAt(std::int64_t offset, const void* data, std::size_t count,
              std::size_t& done) override {
    if (owner_.faults.write != 0) return owner_.faults.write;
    if (owner_.faults.short_write && count > 0) {
      // For 62 bytes, 61 reach the file and the result is still success; only done tells the
      // caller that one is missing.
      return inner_->WriteAt(offset, data, count - 1, done);
    }
    return inner_->WriteAt(offset, data, count, done);
  }
  int Sync() override { return owner_.faults.sync != 0 ? owner_.faults.sync : inner_->Sync(); }
  int StartUpdate(std::unique_ptr<patchfile::FileUpdate>& update) override {
    return inner_->StartUpdate(update);
  }
  std::string LastRefusal() const override { return inner_->LastRefusal(); }
  int GetModTime(patchfile::FileTime& time) override { return inner_->GetModTime(time); }
  int SetModTime(const patchfile::FileTime& time) override { return inner_->SetModTime(time); }
  std::unique_ptr<patchfile::FileScan> StartScan() override {
    // Null tells the search that there is no bulk access.
    if (owner_.scan_window == 0) return nullptr;
    std::unique_ptr<patchfile::FileScan> inner = inner_->StartScan();
    if (!inner) return nullptr;
    return std::make_unique<ScriptedScan>(std::move(inner), owner_);
  }
  int Close() override {
    // The real file is closed even when a failure is to be reported, so an injected fault leaves
    // no descriptor open.
    const int result = inner_->Close();
    return owner_.faults.close != 0 ? owner_.faults.close : result;
  }

 private:
  std::unique_ptr<patchfile::TargetFile> inner_;
  ScriptedOpener& owner_;
};

}  // namespace

int ScriptedOpener::Open(std::string_view dos_name, patchfile::Access access,
                         std::unique_ptr<patchfile::TargetFile>& file) {
  ++opens;
  // Noted before any failure can return, so tests can check the name of an open that did not
  // succeed.
  last_name = std::string(dos_name);
  if (faults.open != 0) return faults.open;
  std::unique_ptr<patchfile::TargetFile> inner;
  host::PosixTargetOpener system_files;
  if (int result = system_files.Open(dos_name, access, inner)) return result;
  // The file refers back to this opener, which must therefore outlive it.
  file = std::make_unique<ScriptedFile>(std::move(inner), *this);
  return 0;
}

}  // namespace testsupport
