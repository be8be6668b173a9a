// ParseCommandLine on arbitrary arguments (the input split at its NUL bytes), through the C
// library's scan as the tool makes it: whatever comes in, the request is one the driver can
// act on. A run on names has names, none empty, and the window one; an error has a line, in
// printable form; settings name one of the five pairs, each once; a setting the parse
// accepted is read back the same from its canonical form; without an option the first
// argument is the name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "colors/config_area.h"
#include "dos/dos_text.h"
#include "driver/command_line.h"
#include "host/command_line/option_scan.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

std::string Hex(std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

void CheckSetting(const driver::PairSetting& setting) {
  Require(setting.edited < colors::kEditedPairs.size(), "a setting names one of the five pairs");
  std::string canonical =
      std::string(colors::kEditedPairs[setting.edited].label) + "=" + Hex(setting.color);
  if (setting.mono) canonical += "/" + Hex(*setting.mono);
  const driver::SettingParse again = driver::ParsePairSetting(canonical);
  Require(again.setting == setting && again.error.empty(), "a setting reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t from = 0; from <= input.size();) {
    const std::size_t nul = std::min(input.find('\0', from), input.size());
    args.push_back(input.substr(from, nul - from));
    from = nul + 1;
  }
  if (size == 0) args.clear();

  using Kind = driver::Request::Kind;
  host::GetoptScanner scanner;
  const driver::Request r = driver::ParseCommandLine(scanner, args);
  const bool on_a_name = r.kind == Kind::Edit || r.kind == Kind::List || r.kind == Kind::Check ||
                         r.kind == Kind::Fix || r.kind == Kind::Set || r.kind == Kind::History ||
                         r.kind == Kind::Undo;
  const bool failed = r.kind == Kind::UsageError || r.kind == Kind::BadSetting;
  Require(on_a_name == !r.names.empty(), "names exactly for the runs on them");
  Require(r.kind != Kind::Edit || r.names.size() == 1, "the window edits one");
  for (const std::string& name : r.names) Require(!name.empty(), "no name is empty");
  Require(failed == !r.error.empty(), "a line exactly for the mistakes");
  Require(dos::Printable(r.error) == r.error, "the line is in printable form");
  Require(r.kind == Kind::Set || (r.settings.empty() && !r.from && !r.load),
          "settings only to be set");
  if (r.kind == Kind::Set) {
    Require(!r.settings.empty() || r.from || r.load, "a set run sets something");
  }
  for (std::size_t i = 0; i < r.settings.size(); ++i) {
    CheckSetting(r.settings[i]);
    for (std::size_t j = 0; j < i; ++j) {
      Require(r.settings[i].edited != r.settings[j].edited, "each pair set once");
    }
  }
  const bool any_option = std::any_of(args.begin(), args.end(), [](std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
  });
  if (!any_option && !args.empty() && !args[0].empty()) {
    Require(r.kind == Kind::Edit && r.names[0] == args[0], "a plain first argument is the name");
  }

  // Every argument on its own as a setting, too.
  for (std::string_view arg : args) {
    const driver::SettingParse parsed = driver::ParsePairSetting(arg);
    Require(parsed.setting.has_value() == parsed.error.empty(), "a setting or a line");
    Require(dos::Printable(parsed.error) == parsed.error, "the setting's line is printable");
    if (parsed.setting) CheckSetting(*parsed.setting);
  }
  return 0;
}
