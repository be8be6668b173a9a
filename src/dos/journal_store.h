#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Where the journal's records are kept: the host keeps them in the user's state folder,
// tests in memory. Its rules (the form of a record, the bound, what a reader takes) are the
// driver's; the store only moves bytes.

// A store's failure in a user's words, naming the place: "/home/ann/.local/state/huepatch is
// a symbolic link"; empty for none.
struct JournalWrite {
  std::string words;
  bool Ok() const { return words.empty(); }
};

// The journal's files as read, oldest first. A file longer than asked for gives its first
// bytes, marked cut. words: why the journal could not be read (a journal never written is
// none, and empty).
struct JournalText {
  struct File {
    std::string name;  // by its whole name, for the line about its damage
    std::string text;
    bool cut = false;
  };
  std::vector<File> files;
  std::string words;
};

class JournalStore {
 public:
  virtual ~JournalStore() = default;
  // Appends one record (a whole line) and puts it on disk before returning. Where the current
  // file would pass file_bytes with it, that file is first set aside as the older one (the
  // one before goes) and the record begins a new file.
  virtual JournalWrite Append(std::string_view record, std::size_t file_bytes) = 0;
  // The files, each read up to most_bytes.
  virtual JournalText Read(std::size_t most_bytes) = 0;
};

}  // namespace dos
