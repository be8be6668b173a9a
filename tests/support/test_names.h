#pragma once
// Names for the cases of a parameterised test, made from each case's words.
#include <cctype>
#include <string>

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

}  // namespace testsupport
