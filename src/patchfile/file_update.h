#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a write-back needs of the system, one call a step: the rule that orders the steps is
// patchfile::WriteBack. The host layer gives the system's calls; tests give ones that fail.
namespace patchfile {

// Told once, when a lock wait begins, who holds the lock: "process 4242 (flock)", or empty
// when the system does not say.
using LockWaitNotice = std::function<void(std::string_view holder)>;

// What the clean-up of killed write-backs found beside the file: what it removed, and what has
// such a name but stays, since nothing proves that a killed run of the tool left it.
struct Leftovers {
  struct Kept {
    std::string name;
    std::string why;  // in a user's words: what it is
  };
  std::vector<std::string> removed;
  std::vector<Kept> kept;
  // A killed run's folder that could not be removed: why is the system's reason.
  std::vector<Kept> stuck;
};

// One write-back of an open target file. Every call returns 0 or the errno value of the step
// that failed; Words() then has the file layer's own words for it, where it can say more than
// the system's error text. Ending the object lets the lock go and removes a copy that did not
// take the file's place.
class FileUpdate {
 public:
  virtual ~FileUpdate() = default;

  // ---- The file itself ------------------------------------------------------------------
  // Opens it for writing again: ETXTBSY when a program runs from it (only a copy can take its
  // place then), ESTALE when what opens is not the file that was read.
  virtual int OpenForWriting() = 0;
  // The exclusive lock that every other write-back of the file waits for. The wait is
  // bounded (EWOULDBLOCK after it), and a Ctrl+C or a termination signal ends it at once
  // (ECANCELED); waiting is told when it begins.
  virtual int Lock(const LockWaitNotice& waiting) = 0;
  // Removes what write-backs of the file that were killed left in its folder (none that is
  // under way) and tells what has such a name but stays.
  virtual int RemoveLeftovers(Leftovers& found) = 0;
  // The name still leads to the file that was read (ESTALE otherwise).
  virtual int CheckAtName() = 0;
  // Whether the file carries what a write clears: set-id bits or a capability.
  virtual int CarriesPrivileges(bool& carries) = 0;
  // Writes through the descriptor OpenForWriting opened. What a write clears is set again
  // after it, and the write is not made when that could not be done. done tells how many
  // bytes reached the file, also on failure (0: the file is as it was).
  virtual int WriteInPlace(std::int64_t offset, const void* data, std::size_t count,
                           std::size_t& done) = 0;
  virtual int SyncInPlace() = 0;

  // ---- A copy that takes the file's place -------------------------------------------------
  // Why no copy may replace the file: another hard link (EMLINK), an immutable or append-only
  // file or folder (EPERM), a folder the user may not write.
  virtual int CheckReplaceable() = 0;
  // A copy in a folder of its own inside the file's folder, which no other user may enter:
  // owner, group and inode flags first, then every byte (holes stay holes).
  virtual int MakeCopy() = 0;
  virtual int WriteCopy(std::int64_t offset, const void* data, std::size_t count,
                        std::size_t& done) = 0;
  // Puts the copy on disk, then gives it the mode with its set-id bits, every attribute and
  // the capability last, checks that it came out as the file is, and puts it on disk again.
  virtual int FinishCopy() = 0;
  // Swaps the copy and whatever stands at the name, in one step.
  virtual int Exchange() = 0;
  // What came out of the name is the file that was read (ESTALE otherwise).
  virtual int CheckExchanged() = 0;
  virtual int ExchangeBack() = 0;
  // The swap on disk.
  virtual int SyncFolder() = 0;
  // The copy is the file from now on: the target file object holds it, the old file goes.
  virtual void Commit() = 0;

  virtual std::string Words() const = 0;
};

}  // namespace patchfile
