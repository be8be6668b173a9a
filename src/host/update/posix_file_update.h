#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/files/file_metadata.h"
#include "host/unique_fd.h"
#include "host/update/replacement_copy.h"
#include "patchfile/file_update.h"

namespace host {

class PosixTargetFile;
struct WalkedName;

// One write-back of a PosixTargetFile, as the system's calls. The lock is flock's, not
// fcntl's: both belong to the open file description, but fcntl's write lock needs a
// descriptor open for writing, which a running program's file cannot have; so it is taken on
// the descriptor the file was read through, which the run holds from its open to its end.
class PosixFileUpdate final : public patchfile::FileUpdate {
 public:
  explicit PosixFileUpdate(PosixTargetFile& file) : file_(file) {}
  ~PosixFileUpdate() override;
  PosixFileUpdate(const PosixFileUpdate&) = delete;
  PosixFileUpdate& operator=(const PosixFileUpdate&) = delete;

  int OpenForWriting() override;
  int Lock(const patchfile::LockWaitNotice& waiting) override;
  int RemoveLeftovers(patchfile::Leftovers& found) override;
  int CheckAtName() override;
  int CarriesPrivileges(bool& carries) override;
  int WriteInPlace(std::int64_t offset, const void* data, std::size_t count,
                   std::size_t& done) override;
  int SyncInPlace() override;

  int CheckReplaceable() override;
  int MakeCopy() override;
  int WriteCopy(std::int64_t offset, const void* data, std::size_t count,
                std::size_t& done) override;
  int FinishCopy() override;
  int Exchange() override;
  int CheckExchanged() override;
  int ExchangeBack() override;
  int SyncFolder() override;
  void Commit() override;

  std::string Words() const override { return words_; }

 private:
  // The file's name walked again (WalkName: a link in a folder others may write is followed
  // only by its rule), the refusal in words_.
  int Walk(WalkedName& walked);
  // The real path of the file and its folder, opened: a copy goes where the file is, not
  // where a symbolic link to it stands.
  int FindFolder();
  // The name leads to the file that was read, and the file has no other name: its
  // replacement would leave the others with the old bytes.
  int CheckStillOneFile();
  // Neither the file nor its folder may be changed (immutable, append-only).
  int CheckNotFrozen();
  int Same(const struct stat& other);

  PosixTargetFile& file_;
  UniqueFd write_fd_;  // in place: the file opened for writing again
  bool locked_ = false;
  FileMetadata metadata_;  // the file's: what a write clears, or all of it for a copy
  std::string real_path_;
  std::string folder_;
  std::string base_;
  UniqueFd folder_fd_;
  ReplacementCopy copy_;
  UniqueFd replaced_;  // after Commit: the old file, which holds the lock until the end
  std::string words_;
};

}  // namespace host
