#pragma once
// The journal's store in memory, behind the driver's seam: its two files as strings, the
// bound applied as the system's store applies it, and a failure on cue; and a clock that
// gives the times a test sets.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/journal_store.h"
#include "dos/wall_clock.h"
#include "driver/journal.h"

namespace driver {

// Found by the tests' printer through the type's namespace.
inline void PrintTo(const JournalRecord& r, std::ostream* os) {
  *os << (r.kind == JournalRecord::Kind::Write ? "write " : "withdrawal ") << r.time.seconds << " "
      << r.time.utc_offset << " " << r.made_by << " " << r.name;
}

}  // namespace driver

namespace testsupport {

class MemoryJournal final : public dos::JournalStore {
 public:
  dos::JournalWrite Append(std::string_view record, std::size_t file_bytes) override {
    ++appends;
    if (on_append) on_append();
    if (!fail_append.empty()) return {fail_append};
    if (!current.empty() && current.size() + record.size() > file_bytes) {
      older = std::exchange(current, {});
      has_older = true;
    }
    current += record;
    return {};
  }
  dos::JournalText Read(std::size_t most_bytes) override {
    dos::JournalText text;
    text.words = fail_read;
    if (!text.words.empty()) return text;
    if (has_older) text.files.push_back(Cut("older", older, most_bytes));
    if (!current.empty()) text.files.push_back(Cut("current", current, most_bytes));
    return text;
  }

  std::string current, older;
  bool has_older = false;
  std::string fail_append;  // the words of a store that cannot append; empty: it can
  std::string fail_read;
  int appends = 0;
  std::function<void()> on_append;  // called as each append begins

 private:
  static dos::JournalText::File Cut(std::string name, const std::string& text,
                                    std::size_t most_bytes) {
    const bool cut = text.size() > most_bytes;
    return {std::move(name), cut ? text.substr(0, most_bytes) : text, cut};
  }
};

class SetClock final : public dos::WallClock {
 public:
  dos::WallTime Now() override { return now; }
  dos::WallTime now{1767441600, 3600};  // 2026-01-03T13:00:00+01:00
};

}  // namespace testsupport
