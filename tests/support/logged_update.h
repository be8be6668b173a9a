#pragma once
// A write-back's system calls passed on to the real ones, each logged by its name, any of them
// made to fail on cue instead, and any of them overridable by a test.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "patchfile/file_update.h"
#include "patchfile/target_file.h"

namespace testsupport {

class LoggedUpdate : public patchfile::FileUpdate {
 public:
  // faults: by step name, the errno value it gives instead of being made.
  LoggedUpdate(std::unique_ptr<patchfile::FileUpdate> inner, std::vector<std::string>& log,
               std::map<std::string, int> faults = {})
      : inner_(std::move(inner)), log_(log), faults_(std::move(faults)) {}

  int OpenForWriting() override {
    return Step("OpenForWriting", [&] { return inner_->OpenForWriting(); });
  }
  int Lock(const patchfile::LockWaitNotice& waiting) override {
    return Step("Lock", [&] { return inner_->Lock(waiting); });
  }
  int RemoveLeftovers(patchfile::Leftovers& found) override {
    return Step("RemoveLeftovers", [&] { return inner_->RemoveLeftovers(found); });
  }
  int CheckAtName() override {
    return Step("CheckAtName", [&] { return inner_->CheckAtName(); });
  }
  int CarriesPrivileges(bool& carries) override {
    return Step("CarriesPrivileges", [&] { return inner_->CarriesPrivileges(carries); });
  }
  int WriteInPlace(std::int64_t offset, const void* data, std::size_t count,
                   std::size_t& done) override {
    done = 0;
    return Step("WriteInPlace", [&] { return inner_->WriteInPlace(offset, data, count, done); });
  }
  int SyncInPlace() override {
    return Step("SyncInPlace", [&] { return inner_->SyncInPlace(); });
  }
  int CheckReplaceable() override {
    return Step("CheckReplaceable", [&] { return inner_->CheckReplaceable(); });
  }
  int MakeCopy() override {
    return Step("MakeCopy", [&] { return inner_->MakeCopy(); });
  }
  int WriteCopy(std::int64_t offset, const void* data, std::size_t count,
                std::size_t& done) override {
    done = 0;
    return Step("WriteCopy", [&] { return inner_->WriteCopy(offset, data, count, done); });
  }
  int FinishCopy() override {
    return Step("FinishCopy", [&] { return inner_->FinishCopy(); });
  }
  int Exchange() override {
    return Step("Exchange", [&] { return inner_->Exchange(); });
  }
  int CheckExchanged() override {
    return Step("CheckExchanged", [&] { return inner_->CheckExchanged(); });
  }
  int ExchangeBack() override {
    return Step("ExchangeBack", [&] { return inner_->ExchangeBack(); });
  }
  int SyncFolder() override {
    return Step("SyncFolder", [&] { return inner_->SyncFolder(); });
  }
  void Commit() override {
    log_.push_back("Commit");
    inner_->Commit();
  }
  std::string Words() const override { return faulted_ ? "injected" : inner_->Words(); }

 protected:
  // The name is logged before the lookup, so a faulted step shows in the log too. With faults
  // {"Exchange": EIO}, the log gains "Exchange", EIO is returned and the real exchange is not
  // made. Faults are not used up: a repeated step fails again.
  int Step(const std::string& name, const std::function<int()>& real) {
    log_.push_back(name);
    // Cleared on each step, so that a real failure after an injected one gets the real update's
    // words.
    faulted_ = false;
    const auto fault = faults_.find(name);
    if (fault == faults_.end()) return real();
    faulted_ = true;
    return fault->second;
  }
  // For subclasses: a call made through this is neither logged nor faulted.
  patchfile::FileUpdate& Inner() { return *inner_; }

 private:
  std::unique_ptr<patchfile::FileUpdate> inner_;
  // Belongs to the caller and must outlive this object.
  std::vector<std::string>& log_;
  std::map<std::string, int> faults_;
  bool faulted_ = false;
};

}  // namespace testsupport
