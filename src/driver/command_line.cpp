#include "driver/command_line.h"

#include <array>

#include "colors/config_area.h"
#include "colors/pair_label.h"
#include "driver/messages.h"
#include "term/dos_text.h"
#include "term/hex_digits.h"

namespace driver {
namespace {

enum class Option { List, Set, From, Help, Version };

struct KnownOption {
  std::string_view name;
  Option option;
  std::string_view argument;  // what its argument is; empty for none
  bool TakesArgument() const { return !argument.empty(); }
};
constexpr std::array<KnownOption, 5> kOptions{{
    {"--list", Option::List, {}},
    {"--set", Option::Set, "a setting: LABEL=CC or LABEL=CC/MM"},
    {"--from", Option::From, "the name of the program to take the colours from"},
    {"--help", Option::Help, {}},
    {"--version", Option::Version, {}},
}};

const KnownOption* FindOption(std::string_view name) {
  for (const KnownOption& known : kOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

bool IsOption(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-';
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Exactly two hex digits.
std::optional<std::uint8_t> HexByte(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  const int high = term::HexDigitValue(text[0]), low = term::HexDigitValue(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high << 4 | low);
}

Request Asking(Request::Kind kind, std::string_view name = {}) {
  Request request;
  request.kind = kind;
  request.name = std::string(name);
  return request;
}

Request Failed(Request::Kind kind, std::string error) {
  Request request = Asking(kind);
  request.error = std::move(error);
  return request;
}

}  // namespace

SettingParse ParsePairSetting(std::string_view argument) {
  const std::string shown = term::Printable(argument);
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos) return {std::nullopt, messages::NoEquals(shown)};
  const std::string_view label = Trimmed(argument.substr(0, equals));
  const std::string_view value = argument.substr(equals + 1);
  if (label.empty()) return {std::nullopt, messages::NoLabel(shown)};
  const colors::LabelMatch match = colors::MatchLabel(label);
  if (match.fitting.empty()) return {std::nullopt, messages::UnknownLabel(shown)};
  if (!match.Unique()) return {std::nullopt, messages::AmbiguousLabel(shown, match.fitting)};

  const auto slash = value.find('/');
  const std::optional<std::uint8_t> colour = HexByte(Trimmed(value.substr(0, slash)));
  std::optional<std::uint8_t> mono;
  if (slash != std::string_view::npos) {
    mono = HexByte(Trimmed(value.substr(slash + 1)));
    if (!mono) return {std::nullopt, messages::NotHex(shown)};
  }
  if (!colour) return {std::nullopt, messages::NotHex(shown)};
  return {PairSetting{match.fitting.front(), *colour, mono}, {}};
}

Request ParseCommandLine(std::span<const std::string_view> args) {
  // Without an option the first argument is the name, whatever follows; an empty one is none.
  if (args.empty() || args[0].empty()) return {};
  if (!IsOption(args[0])) return Asking(Request::Kind::Edit, args[0]);

  bool list = false;
  std::optional<std::string> from;
  std::vector<std::string_view> set_arguments;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!IsOption(arg)) break;
    const auto equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const KnownOption* known = arg.starts_with("--") ? FindOption(name) : nullptr;
    if (known == nullptr) {
      return Failed(Request::Kind::UsageError, messages::UnknownOption(term::Printable(name)));
    }
    std::optional<std::string_view> argument;
    if (equals != std::string_view::npos) {
      argument = arg.substr(equals + 1);
    } else if (known->TakesArgument() && i + 1 < args.size()) {
      argument = args[++i];
    }
    if (!known->TakesArgument() && argument) {
      return Failed(Request::Kind::UsageError, messages::NoArgumentTaken(known->name));
    }
    if (known->TakesArgument() && (!argument || argument->empty())) {
      return Failed(Request::Kind::UsageError,
                    messages::MissingArgument(known->name, known->argument));
    }
    switch (known->option) {
      case Option::Help:
        return Asking(Request::Kind::Help);
      case Option::Version:
        return Asking(Request::Kind::Version);
      case Option::List:
        list = true;
        break;
      case Option::Set:
        set_arguments.push_back(*argument);
        break;
      case Option::From:
        if (from) return Failed(Request::Kind::UsageError, std::string(messages::kFromTwice));
        from = std::string(*argument);
        break;
    }
  }

  const std::span<const std::string_view> names = args.subspan(i);
  const bool sets = from || !set_arguments.empty();
  if (list && sets) {
    return Failed(Request::Kind::UsageError, std::string(messages::kListWithSettings));
  }
  // Only "--": the plain form, for a name that starts with "-".
  if (!list && !sets) {
    if (names.empty() || names[0].empty()) return {};
    return Asking(Request::Kind::Edit, names[0]);
  }
  if (names.empty() || names[0].empty()) {
    return Failed(Request::Kind::UsageError, std::string(messages::kMissingName));
  }
  if (names.size() > 1) {
    std::vector<std::string> shown;
    for (std::string_view name : names) shown.push_back(term::Printable(name));
    return Failed(Request::Kind::UsageError, messages::MoreThanOneName(shown));
  }

  Request request = Asking(list ? Request::Kind::List : Request::Kind::Set, names[0]);
  request.from = std::move(from);
  for (std::string_view argument : set_arguments) {
    SettingParse parsed = ParsePairSetting(argument);
    if (!parsed.setting) return Failed(Request::Kind::BadSetting, std::move(parsed.error));
    request.settings.push_back(*parsed.setting);
  }
  return request;
}

Request ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

}  // namespace driver
