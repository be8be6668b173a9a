#include "host/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <string_view>

namespace host {

std::string WithoutPadding(const std::string& text) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    if (rest.starts_with("$<")) {
      const auto end = rest.find('>');
      if (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        continue;
      }
    }
    out += rest.front();
    rest.remove_prefix(1);
  }
  return out;
}

TerminfoEntry::Load TerminfoEntry::Setup(const std::string& name, int fd,
                                         std::unique_ptr<TerminfoEntry>& out) {
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (::setupterm(name.c_str(), fd, &error) != OK) {
    if (cur_term != previous && cur_term != nullptr) ::del_curterm(cur_term);
    ::set_curterm(previous);
    return error == 1 ? Load::Hardcopy : Load::NotFound;
  }
  out.reset(new TerminfoEntry(cur_term));
  return Load::Ok;
}

TerminfoEntry::~TerminfoEntry() {
  TERMINAL* const entry = static_cast<TERMINAL*>(entry_);
  if (cur_term == entry) ::set_curterm(nullptr);
  ::del_curterm(entry);
}

void TerminfoEntry::Select() const {
  TERMINAL* const entry = static_cast<TERMINAL*>(entry_);
  if (cur_term != entry) ::set_curterm(entry);
}

std::optional<std::string> TerminfoEntry::String(const char* name) const {
  Select();
  const char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0')
    return std::nullopt;
  return WithoutPadding(value);
}

std::string TerminfoEntry::StringOr(const char* name, const std::string& fallback) const {
  return String(name).value_or(fallback);
}

int TerminfoEntry::Number(const char* name) const {
  Select();
  const int value = ::tigetnum(name);
  return value >= 0 ? value : -1;
}

bool TerminfoEntry::Flag(const char* name) const {
  Select();
  return ::tigetflag(name) == 1;
}

std::string TerminfoEntry::Fill(const std::string& format, int first, int second) {
  const char* filled = ::tiparm(format.c_str(), first, second);
  return filled ? WithoutPadding(filled) : std::string();
}

}  // namespace host
