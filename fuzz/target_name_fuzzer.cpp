// BuildTargetName on arbitrary bytes: the result is the character-wise reading of the name
// rules (extension made EXE, upper case, cut to 79 characters), and its plain consequences
// hold: no lower-case letter is left, a name short of 79 characters ends in ".EXE", and a
// name whose last point carries (part of) EXE comes back unchanged when built again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_text.h"
#include "dos/target_name.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

std::size_t CountChars(std::string_view s) {
  return dos::SplitChars(s).size();
}

// The rules, one character at a time: the point whose following (up to) 64 characters hold
// no separator starts the extension; else ".EXE" is appended.
std::string Expected(std::string_view argument) {
  const std::vector<std::string_view> chars = dos::SplitChars(argument);
  std::vector<std::string> out;
  std::size_t keep = chars.size();
  std::vector<std::string> suffix = {".", "E", "X", "E"};
  for (std::size_t i = chars.size(); i-- > 0;) {
    if (chars[i] != ".") continue;
    bool separator = false;
    for (std::size_t j = i + 1; j < chars.size() && j <= i + 64; ++j)
      separator = separator || chars[j] == "/" || chars[j] == "\\";
    if (!separator) {
      keep = i + 1;
      suffix = {"E", "X", "E"};
    }
    break;  // only the last point counts
  }
  for (std::size_t i = 0; i < keep; ++i) out.push_back(dos::DosUpper(chars[i]));
  out.insert(out.end(), suffix.begin(), suffix.end());
  std::string name;
  for (std::size_t i = 0; i < out.size() && i < dos::kTargetNameMaxChars; ++i) name += out[i];
  return name;
}

// The lower-case letters of code page 437 that the upper-case rule changes, as UTF-8.
const std::vector<std::string>& LowerCp437() {
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> v;
    for (int b :
         {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x91,
          0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7})
      v.push_back(dos::Cp437ToUtf8(std::string(1, static_cast<char>(b))));
    return v;
  }();
  return letters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view argument(reinterpret_cast<const char*>(data), size);
  const std::string name = dos::BuildTargetName(argument);
  const std::vector<std::string_view> chars = dos::SplitChars(name);

  Require(name == Expected(argument), "name as the rules build it");
  Require(chars.size() <= dos::kTargetNameMaxChars, "at most 79 characters");
  Require(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }),
          "no a-z left");
  for (std::string_view ch : chars) {
    Require(std::find(LowerCp437().begin(), LowerCp437().end(), ch) == LowerCp437().end(),
            "no lower-case code page 437 letter left");
  }
  if (chars.size() < dos::kTargetNameMaxChars)
    Require(name.ends_with(".EXE"), "an uncut name ends in .EXE");

  // The upper-case rule maps characters to characters and is done after one application.
  const std::string upper = dos::DosUpper(argument);
  Require(CountChars(upper) == CountChars(argument), "upper case keeps the character count");
  Require(dos::DosUpper(upper) == upper, "upper case is idempotent");

  // Where the name's last point is followed by nothing but the start of EXE, the name is its
  // own TargetName. A cut before the extension can expose an earlier point, so not always.
  const auto point = std::find(chars.rbegin(), chars.rend(), ".");
  if (point != chars.rend()) {
    std::string tail;
    for (auto it = chars.rbegin(); it != point; ++it) tail.insert(0, *it);
    if (std::string_view("EXE").starts_with(tail))
      Require(dos::BuildTargetName(name) == name, "a built name builds to itself");
  }
  return 0;
}
