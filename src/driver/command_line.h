#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/command_tail.h"

namespace driver {

// One --set: an edited pair (its index in colors::kEditedPairs), its colour byte, and its
// mono byte where one was given (else the target's own stays).
struct PairSetting {
  std::size_t edited = 0;
  std::uint8_t color = 0;
  std::optional<std::uint8_t> mono;
  friend bool operator==(const PairSetting&, const PairSetting&) = default;
};

// What the command line asks for.
struct Request {
  enum class Kind {
    Syntax,      // no name: the syntax line
    Edit,        // the entry window on the first name
    List,        // --list: each target's edited pairs on standard output
    Check,       // --check: each target's pairs that cannot be read, on standard output
    Fix,         // --fix: each target's pairs that cannot be read made readable, and written
    Set,         // --set, --from, --load: the pairs written without a window
    History,     // --history: each target's recorded looks, on standard output
    Undo,        // --undo: each target's last recorded write undone
    Help,        // --help
    Version,     // --version
    UsageError,  // an option or a name not as it must be: error, then the syntax line
    BadSetting,  // a --set that names no single pair or no hex bytes: error alone
  };
  Kind kind = Kind::Syntax;
  std::vector<std::string> names;     // the targets' arguments, in order: all but the ends
  std::optional<std::string> from;    // --from's argument: Set
  std::optional<std::string> load;    // --load's argument ("-": standard input): Set
  std::vector<PairSetting> settings;  // in the order given: Set
  std::string error;                  // the line: UsageError, BadSetting
  // What made a write, as the journal records it: kMadeByScreen for the window, else the
  // options given ("--set", "--from,--set", "--undo"), each once.
  std::string made_by;
};
inline constexpr std::string_view kMadeByScreen = "screen";

// The request the arguments make. With no option the first argument is the name and the rest
// are ignored, as they always were. Pure but for the scanner: nothing here looks at a file.
Request ParseCommandLine(dos::OptionScanner& scanner, std::span<const std::string_view> args);
Request ParseCommandLine(dos::OptionScanner& scanner, int argc, const char* const* argv);

// --set's argument, LABEL=CC or LABEL=CC/MM (blanks around each part are dropped): the
// setting, or, with nothing set, the line that says what is wrong.
struct SettingParse {
  std::optional<PairSetting> setting;
  std::string error;
};
SettingParse ParsePairSetting(std::string_view argument);

}  // namespace driver
