#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The command tail, scanned: the scan itself is the C library's (host); the driver gives it
// the options it knows.

// How an option is written on the command line: its long name, its letter, its argument.
struct OptionForm {
  std::string_view name;  // the long name, without its "--"
  char short_name = 0;    // 0 for none
  bool takes_argument = false;
};

// One option on the command line, in the order given.
struct ScannedOption {
  enum class Kind {
    Option,           // a known option, with its argument where it takes one
    Unknown,          // not a known option, nor a prefix of just one
    MissingArgument,  // a known option whose argument is missing
    UnwantedArgument  // --NAME=ARG for an option that takes none
  };
  Kind kind = Kind::Option;
  std::size_t option = 0;  // the index into the forms, but for Unknown
  std::string argument;    // Option: its argument; Unknown: the option as typed
};

struct ScannedLine {
  std::vector<ScannedOption> options;
  std::vector<std::string> operands;  // the rest, in order: what "--" ends and what no option took
};

// Scans like GNU tools do: options anywhere before "--", long options by any prefix that fits
// one alone, --NAME=ARG or --NAME ARG. The arguments are those after the program's name.
class OptionScanner {
 public:
  virtual ~OptionScanner() = default;
  virtual ScannedLine Scan(std::span<const OptionForm> forms,
                           std::span<const std::string_view> args) = 0;
};

}  // namespace dos
