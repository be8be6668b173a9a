#pragma once
#include <memory>
#include <optional>
#include <string>

namespace host {

// One terminal description loaded from the terminfo database; freed with the object.
// Kept apart from the terminal code because term.h defines every capability name as a macro.
class TerminfoEntry {
 public:
  enum class Load { Ok, NotFound, Hardcopy };
  static Load Setup(const std::string& name, int fd, std::unique_ptr<TerminfoEntry>& out);

  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // A string capability without its padding delays ("$<5>"), or nothing when absent.
  std::optional<std::string> String(const char* name) const;
  std::string StringOr(const char* name, const std::string& fallback) const;
  int Number(const char* name) const;  // -1 when absent
  bool Flag(const char* name) const;
  // A parameterised string (cup) filled with two numbers.
  static std::string Fill(const std::string& format, int first, int second);

 private:
  explicit TerminfoEntry(void* entry) : entry_(entry) {}
  void Select() const;
  void* entry_;  // ncurses' TERMINAL, which this header does not name: its tag is "term"
};

std::string WithoutPadding(const std::string& text);

}  // namespace host
