#include "driver/command_line.h"

#include <algorithm>
#include <array>

#include "colors/config_area.h"
#include "colors/pair_label.h"
#include "dos/dos_text.h"
#include "driver/blanks.h"
#include "driver/messages.h"
#include "term/hex_digits.h"

namespace driver {
namespace {

enum class Option { List, Check, Fix, Set, From, Load, History, Undo, Help, Version };

struct KnownOption {
  dos::OptionForm form;
  Option option;
  std::string_view argument;  // what its argument is; empty for none
};
constexpr std::array<KnownOption, 11> kOptions{{
    {{"list", 0, false}, Option::List, {}},
    {{"check", 0, false}, Option::Check, {}},
    {{"fix", 0, false}, Option::Fix, {}},
    {{"set", 0, true}, Option::Set, "a setting: LABEL=CC or LABEL=CC/MM"},
    {{"from", 0, true}, Option::From, "the name of the program to take the colours from"},
    {{"load", 0, true}, Option::Load, "the name of a file that --list wrote, or - to read it"},
    {{"history", 0, false}, Option::History, {}},
    {{"undo", 0, false}, Option::Undo, {}},
    {{"help", 'h', false}, Option::Help, {}},
    // --h named --help alone before --history came, and so it stays: a name that fits one
    // option exactly wins over the prefixes.
    {{"h", 0, false}, Option::Help, {}},
    {{"version", 'V', false}, Option::Version, {}},
}};

constexpr std::array<dos::OptionForm, kOptions.size()> Forms() {
  std::array<dos::OptionForm, kOptions.size()> forms{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) forms[i] = kOptions[i].form;
  return forms;
}

std::string LongName(const KnownOption& known) {
  return "--" + std::string(known.form.name);
}

Request Asking(Request::Kind kind) {
  Request request;
  request.kind = kind;
  return request;
}

Request Failed(Request::Kind kind, std::string error) {
  Request request = Asking(kind);
  request.error = std::move(error);
  return request;
}

// The line for an option the scanner did not take. A long one that fits several options by
// its prefix says which.
std::string UnknownOptionLine(std::string_view typed) {
  // Without "=" the find gives npos and the whole text is the name. "--l=x" is cut to "--l", which
  // fits both list and load and so is ambiguous.
  const std::string_view name = typed.substr(0, typed.find('='));
  std::vector<std::string> fitting;
  // A bare "--" is left out because its empty prefix would fit every option.
  if (name.starts_with("--") && name.size() > 2) {
    for (const KnownOption& known : kOptions) {
      if (known.form.name.starts_with(name.substr(2))) fitting.push_back(LongName(known));
    }
  }
  const std::string shown = dos::Printable(name);
  if (fitting.size() > 1) return messages::AmbiguousOption(shown, fitting);
  return messages::UnknownOption(shown);
}

// What made a write, as the journal records it: the options given, each once, in the order
// first given. Every option that writes is among them, whichever it is.
std::string MadeBy(const std::vector<dos::ScannedOption>& options) {
  std::vector<std::size_t> given;
  for (const dos::ScannedOption& scanned : options) {
    if (std::find(given.begin(), given.end(), scanned.option) == given.end()) {
      given.push_back(scanned.option);
    }
  }
  std::string made_by;
  for (const std::size_t option : given) {
    if (!made_by.empty()) made_by += ',';
    made_by += LongName(kOptions[option]);
  }
  return made_by;
}

// What the options say, gathered in the order given; a request of its own where they end
// the parse (a mistake, --help, --version).
struct Gathered {
  bool list = false;
  bool check = false;
  bool fix = false;
  bool history = false;
  bool undo = false;
  std::optional<std::string> from, load;
  std::vector<std::string> set_arguments;
  bool Sets() const { return from || load || !set_arguments.empty(); }
};

std::optional<Request> Gather(const dos::ScannedOption& scanned, Gathered& gathered) {
  using Scan = dos::ScannedOption::Kind;
  if (scanned.kind == Scan::Unknown) {
    return Failed(Request::Kind::UsageError, UnknownOptionLine(scanned.argument));
  }
  const KnownOption& known = kOptions[scanned.option];
  if (scanned.kind == Scan::UnwantedArgument) {
    return Failed(Request::Kind::UsageError, messages::NoArgumentTaken(LongName(known)));
  }
  if (scanned.kind == Scan::MissingArgument ||
      (known.form.takes_argument && scanned.argument.empty())) {
    return Failed(Request::Kind::UsageError,
                  messages::MissingArgument(LongName(known), known.argument));
  }
  const auto once = [&](std::optional<std::string>& slot) -> std::optional<Request> {
    if (slot) return Failed(Request::Kind::UsageError, messages::OnlyOnce(LongName(known)));
    slot = scanned.argument;
    return std::nullopt;
  };
  switch (known.option) {
    case Option::Help:
      return Asking(Request::Kind::Help);
    case Option::Version:
      return Asking(Request::Kind::Version);
    case Option::List:
      gathered.list = true;
      return std::nullopt;
    case Option::Check:
      gathered.check = true;
      return std::nullopt;
    case Option::Fix:
      gathered.fix = true;
      return std::nullopt;
    case Option::History:
      gathered.history = true;
      return std::nullopt;
    case Option::Undo:
      gathered.undo = true;
      return std::nullopt;
    case Option::Set:
      gathered.set_arguments.push_back(scanned.argument);
      return std::nullopt;
    case Option::From:
      return once(gathered.from);
    case Option::Load:
      return once(gathered.load);
  }
  return std::nullopt;
}

// Each --set on its own, then no pair set twice: which of two values was meant is a guess.
std::optional<Request> ParseSettings(const std::vector<std::string>& arguments,
                                     std::vector<PairSetting>& settings) {
  // settings must come in empty. Each round adds one setting or returns, so settings[k] belongs to
  // arguments[k] and one index serves both in the message.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    SettingParse parsed = ParsePairSetting(arguments[i]);
    if (!parsed.setting) return Failed(Request::Kind::BadSetting, std::move(parsed.error));
    for (std::size_t before = 0; before < settings.size(); ++before) {
      // Compares the resolved pair, not the typed label, so two spellings of one label still
      // clash.
      if (settings[before].edited != parsed.setting->edited) continue;
      return Failed(
          Request::Kind::UsageError,
          messages::SetTwice(colors::kEditedPairs[parsed.setting->edited].label,
                             dos::Printable(arguments[before]), dos::Printable(arguments[i])));
    }
    settings.push_back(*parsed.setting);
  }
  return std::nullopt;
}

}  // namespace

// Splits at the first "=", then the value at its first "/". "LABEL = 1E / 70" gives colour 0x1E
// and mono 0x70; "LABEL=1E" leaves mono without a value.
SettingParse ParsePairSetting(std::string_view argument) {
  const std::string shown = dos::Printable(argument);
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos) return {std::nullopt, messages::NoEquals(shown)};
  const std::string_view label = Trimmed(argument.substr(0, equals));
  const std::string_view value = argument.substr(equals + 1);
  if (label.empty()) return {std::nullopt, messages::NoLabel(shown)};
  const colors::LabelMatch match = colors::MatchLabel(label);
  if (match.fitting.empty()) return {std::nullopt, messages::UnknownLabel(shown)};
  if (!match.Unique()) return {std::nullopt, messages::AmbiguousLabel(shown, match.fitting)};

  const auto slash = value.find('/');
  // With no slash, npos makes this take the whole value.
  const std::optional<std::uint8_t> color =
      term::ByteOfTwoHexDigits(Trimmed(value.substr(0, slash)));
  std::optional<std::uint8_t> mono;
  // A slash makes the mono byte required: one that does not parse fails the whole setting instead
  // of being dropped.
  if (slash != std::string_view::npos) {
    mono = term::ByteOfTwoHexDigits(Trimmed(value.substr(slash + 1)));
    if (!mono) return {std::nullopt, messages::NotHex(shown)};
  }
  if (!color) return {std::nullopt, messages::NotHex(shown)};
  return {PairSetting{match.fitting.front(), *color, mono}, {}};
}

Request ParseCommandLine(dos::OptionScanner& scanner, std::span<const std::string_view> args) {
  static constexpr auto kForms = Forms();
  dos::ScannedLine line = scanner.Scan(kForms, args);
  Gathered gathered;
  for (const dos::ScannedOption& scanned : line.options) {
    if (std::optional<Request> ended = Gather(scanned, gathered)) return *ended;
  }
  std::vector<std::string>& names = line.operands;
  if (gathered.list && gathered.Sets()) {
    return Failed(Request::Kind::UsageError, std::string(messages::kListWithSettings));
  }
  if (gathered.fix && (gathered.list || gathered.check || gathered.Sets())) {
    return Failed(Request::Kind::UsageError, std::string(messages::kFixWithOthers));
  }
  if (gathered.check && (gathered.list || gathered.Sets())) {
    return Failed(Request::Kind::UsageError, std::string(messages::kCheckWithOthers));
  }
  if (gathered.history &&
      (gathered.list || gathered.check || gathered.fix || gathered.undo || gathered.Sets())) {
    return Failed(Request::Kind::UsageError, std::string(messages::kHistoryWithOthers));
  }
  if (gathered.undo && (gathered.list || gathered.check || gathered.fix || gathered.Sets())) {
    return Failed(Request::Kind::UsageError, std::string(messages::kUndoWithOthers));
  }
  // The plain form: the first argument that is no option, the rest ignored; an empty one is
  // none.
  if (!gathered.list && !gathered.check && !gathered.fix && !gathered.history && !gathered.undo &&
      !gathered.Sets()) {
    if (names.empty() || names[0].empty()) return {};
    Request request = Asking(Request::Kind::Edit);
    request.names.push_back(std::move(names[0]));
    request.made_by = kMadeByScreen;
    return request;
  }
  if (names.empty() || names[0].empty()) {
    return Failed(Request::Kind::UsageError, std::string(messages::kMissingName));
  }
  for (const std::string& name : names) {
    if (name.empty()) return Failed(Request::Kind::UsageError, std::string(messages::kEmptyName));
  }

  Request request = Asking(gathered.list      ? Request::Kind::List
                           : gathered.check   ? Request::Kind::Check
                           : gathered.fix     ? Request::Kind::Fix
                           : gathered.history ? Request::Kind::History
                           : gathered.undo    ? Request::Kind::Undo
                                              : Request::Kind::Set);
  if (auto bad = ParseSettings(gathered.set_arguments, request.settings)) return *bad;
  request.made_by = MadeBy(line.options);
  request.names = std::move(names);
  request.from = std::move(gathered.from);
  request.load = std::move(gathered.load);
  return request;
}

Request ParseCommandLine(dos::OptionScanner& scanner, int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(scanner, args);
}

}  // namespace driver
