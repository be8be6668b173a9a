#pragma once
#include <string>
#include <string_view>

namespace dos {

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

}  // namespace dos
