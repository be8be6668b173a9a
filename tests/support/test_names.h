#pragma once
// Names for the cases of a parameterised test, made from each case's words.
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace testsupport {

// A case's words as one CamelCase test name: "ACL with a mask" gives ACLWithAMask, and any
// character that is no letter or digit begins a word ("set-id" gives SetId).
inline std::string CamelName(const std::string& words) {
  std::string name;
  bool up = true;
  for (const char ch : words) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) == 0) {
      up = true;
      continue;
    }
    name += up ? static_cast<char>(std::toupper(c)) : ch;
    up = false;
  }
  return name;
}

// How GoogleTest prints a case of a parameterised test (in a failure and in --gtest_list_tests):
// by its own words, its `name` or else its `what`. A file takes it with
// `using testsupport::PrintTo;` in the namespace of its case types.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
} || requires(const Case& c) {
  std::string_view(c.what);
}
void PrintTo(const Case& c, std::ostream* os) {
  if constexpr (requires { std::string_view(c.name); }) {
    *os << c.name;
  } else {
    *os << c.what;
  }
}

}  // namespace testsupport
