#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace driver {

// A look: the edited pairs as --list writes them, one "CC MM Label" line each, read back by
// --load.

// Where a look's text comes from: a file by its name, or standard input for "-".
struct LookText {
  std::string text;
  int error = 0;    // the errno value of a read that failed; 0 when text is all of it
  std::string why;  // what stands in the way, where the error's text does not say it
};
class LookSource {
 public:
  virtual ~LookSource() = default;
  virtual LookText Read(std::string_view name) = 0;
};

// The pairs a look sets, each with its mono byte, in the order of its lines; or, with none,
// the line that says what is wrong and where. shown_name names the look in that line. Empty
// lines are passed over; a look that names no pair, or one pair twice, is wrong, as is a line
// that is not CC MM Label with a label as --set takes it.
struct LookParse {
  std::vector<PairSetting> pairs;
  std::string error;
};
LookParse ParseLook(std::string_view text, std::string_view shown_name);

}  // namespace driver
