#include "host/command_line/option_scan.h"

#include <getopt.h>

#include <string>
#include <vector>

namespace host {
namespace {

// getopt_long's value for form i: its short name, else a value no character has.
int ValueOf(const dos::OptionForm& form, std::size_t i) {
  return form.short_name != 0 ? static_cast<unsigned char>(form.short_name)
                              : 256 + static_cast<int>(i);
}

// The form whose value this is; forms.size() for none.
std::size_t FormOf(std::span<const dos::OptionForm> forms, int value) {
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (ValueOf(forms[i], i) == value) return i;
  }
  return forms.size();
}

// The short options in getopt's form; ":" first, so a missing argument is told apart.
std::string ShortOptions(std::span<const dos::OptionForm> forms) {
  std::string shorts = ":";
  for (const dos::OptionForm& form : forms) {
    if (form.short_name == 0) continue;
    shorts += form.short_name;
    if (form.takes_argument) shorts += ':';
  }
  return shorts;
}

}  // namespace

dos::ScannedLine GetoptScanner::Scan(std::span<const dos::OptionForm> forms,
                                     std::span<const std::string_view> args) {
  using Kind = dos::ScannedOption::Kind;
  // getopt_long reorders argv in place: it gets a copy, behind the program's name.
  std::vector<std::string> storage{"huepatch"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> names;
  for (const dos::OptionForm& form : forms) names.emplace_back(form.name);
  std::vector<option> longs;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    longs.push_back({names[i].c_str(), forms[i].takes_argument ? required_argument : no_argument,
                     nullptr, ValueOf(forms[i], i)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  const std::string shorts = ShortOptions(forms);

  dos::ScannedLine line;
  const int argc = static_cast<int>(storage.size());
  opterr = 0;
  optind = 0;  // 0, not 1: the GNU scan starts afresh, also after an earlier scan
  for (;;) {
    optopt = 0;  // set only by a mistake: none left from the last one
    const int value = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (value == -1) break;
    // The element just read; for a short option in a group, the option alone.
    const std::string typed = optopt != 0 && FormOf(forms, optopt) == forms.size()
                                  ? std::string{'-', static_cast<char>(optopt)}
                                  : std::string(argv[optind - 1]);
    const bool long_form = typed.starts_with("--");
    if (value == '?') {
      const std::size_t form = FormOf(forms, optopt);
      if (optopt != 0 && form < forms.size() && long_form) {
        line.options.push_back({Kind::UnwantedArgument, form, {}});
      } else {
        line.options.push_back({Kind::Unknown, 0, typed});
      }
    } else if (value == ':') {
      line.options.push_back({Kind::MissingArgument, FormOf(forms, optopt), {}});
    } else {
      line.options.push_back(
          {Kind::Option, FormOf(forms, value), optarg != nullptr ? std::string(optarg) : ""});
    }
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[i]);
  return line;
}

}  // namespace host
