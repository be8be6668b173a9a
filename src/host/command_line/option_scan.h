#pragma once
#include <span>
#include <string_view>

#include "dos/command_tail.h"

namespace host {

// The C library's getopt_long, with its GNU ways: the options are moved before the operands
// (unless POSIXLY_CORRECT asks otherwise), "--" ends them, and a long option may be shortened
// to any prefix that fits one alone. It reports nothing itself: the driver words every line.
class GetoptScanner final : public dos::OptionScanner {
 public:
  dos::ScannedLine Scan(std::span<const dos::OptionForm> forms,
                        std::span<const std::string_view> args) override;
};

}  // namespace host
