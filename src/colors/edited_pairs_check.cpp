// What the table of edited pairs must hold for every place that is made from it: checked
// while the colors layer builds, so that a table that breaks one fails with what to change.
#include "colors/config_area.h"

namespace colors {
namespace {

constexpr bool PairsInBlock() {
  for (const EditedPair& edited : kEditedPairs)
    if (edited.pair >= kPairCount) return false;
  return true;
}
constexpr bool ScreenPartsFirst() {
  for (std::size_t i = 1; i < kEditedPairs.size(); ++i)
    if (InWindow(kEditedPairs[i - 1].part) && !InWindow(kEditedPairs[i].part)) return false;
  return true;
}
// Labels are typed back (--set, --load, the completions): printable ASCII, no quote, and none
// the same as another in any case.
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool SameLabel(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
constexpr bool LabelsTypable() {
  for (std::size_t i = 0; i < kEditedPairs.size(); ++i) {
    const std::string_view label = kEditedPairs[i].label;
    if (label.empty() || label.front() == ' ' || label.back() == ' ') return false;
    for (char c : label)
      if (c < ' ' || c > '~' || c == '\'' || c == '"' || c == '=' || c == '\\') return false;
    for (std::size_t j = 0; j < i; ++j)
      if (SameLabel(label, kEditedPairs[j].label)) return false;
  }
  return true;
}
}  // namespace

static_assert(!kEditedPairs.empty(), "kEditedPairs: the colors screen edits at least one pair");
static_assert(PairsInBlock(), "kEditedPairs: a pair lies outside the colors block");
static_assert(ScreenPartsFirst(),
              "kEditedPairs: the screen's own parts come first, then the windows' parts");
static_assert(LabelsTypable(),
              "kEditedPairs: each label is printable ASCII without quotes, '=' or '\\', with no "
              "blank at either end, and differs from every other in any case");

}  // namespace colors
