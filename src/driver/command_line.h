#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// One --set: an edited pair (its index in colors::kEditedPairs), its colour byte, and its
// mono byte where one was given (else the target's own stays).
struct PairSetting {
  std::size_t edited = 0;
  std::uint8_t colour = 0;
  std::optional<std::uint8_t> mono;
  friend bool operator==(const PairSetting&, const PairSetting&) = default;
};

// What the command line asks for.
struct Request {
  enum class Kind {
    Syntax,      // no name: the syntax line
    Edit,        // the entry window on the target
    List,        // --list: the target's five pairs on standard output
    Set,         // --set, --from: the pairs written without a window
    Help,        // --help
    Version,     // --version
    UsageError,  // an option or a name not as it must be: error, then the syntax line
    BadSetting,  // a --set that names no single pair or no hex bytes: error alone
  };
  Kind kind = Kind::Syntax;
  std::string name;                   // the target's argument: Edit, List, Set
  std::optional<std::string> from;    // --from's argument: Set
  std::vector<PairSetting> settings;  // in the order given: Set
  std::string error;                  // the line: UsageError, BadSetting
};

// The arguments after the program's name. Options come before the target's name, each as
// --NAME or, with an argument, --NAME ARG or --NAME=ARG; "--" ends them. Without an option the
// first argument is the name and the rest are ignored, as they always were. Pure: nothing
// here looks at a file.
Request ParseCommandLine(std::span<const std::string_view> args);
Request ParseCommandLine(int argc, const char* const* argv);

// --set's argument, LABEL=CC or LABEL=CC/MM (blanks around each part are dropped): the
// setting, or, with nothing set, the line that says what is wrong.
struct SettingParse {
  std::optional<PairSetting> setting;
  std::string error;
};
SettingParse ParsePairSetting(std::string_view argument);

}  // namespace driver
