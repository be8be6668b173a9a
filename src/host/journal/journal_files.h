#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "dos/journal_store.h"

namespace host {

// How long setting a full file aside, or a read, waits for another run's: each holds the
// journal's lock only that long.
inline constexpr std::chrono::milliseconds kJournalLockWait = std::chrono::seconds(2);

// The journal in the user's state folder: the files `journal` and `journal.old` in a folder
// of the user's own, mode 0700, the files 0600. Nothing is ever followed through a link at
// the folder's place or the files': the folder is opened without following one, the files
// relative to it the same way, and each must be the user's, the files regular and of one
// name, or the journal is not used (the words say why). The folders above it are made as
// needed (0700). A lock on the folder orders the runs that set a full file aside and read.
class PosixJournalStore final : public dos::JournalStore {
 public:
  // folder: the journal's folder (driver::JournalFolder); empty when none is known.
  explicit PosixJournalStore(std::string folder) : folder_(std::move(folder)) {}

  dos::JournalWrite Append(std::string_view record, std::size_t file_bytes) override;
  dos::JournalText Read(std::size_t most_bytes) override;

 private:
  std::string folder_;
};

// Where the user's state is kept: $XDG_STATE_HOME as given, and $HOME, else the home folder
// the user database gives the user (a run with an empty environment still has one).
struct StatePlaces {
  std::string state_home;
  std::string home;
};
StatePlaces StatePlacesFromEnvironment();

}  // namespace host
