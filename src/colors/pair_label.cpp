/*
 * Resolves a typed label in one pass over kEditedPairs, gathering prefix hits that a later whole
 * match discards.
 */
#include "colors/pair_label.h"

#include "colors/config_area.h"

namespace colors {
namespace {

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

}  // namespace

LabelMatch MatchLabel(std::string_view typed) {
  LabelMatch match;
  // Empty text would be a prefix of every label, so it is answered with no fit.
  if (typed.empty()) return match;
  for (std::size_t i = 0; i < kEditedPairs.size(); ++i) {
    const std::string_view label = kEditedPairs[i].label;
    if (SameLetters(typed, label)) return {{i}};
    // "window" collects 2, 3 and 4; "window t" only 2.
    if (typed.size() < label.size() && SameLetters(typed, label.substr(0, typed.size()))) {
      match.fitting.push_back(i);
    }
  }
  return match;
}

}  // namespace colors
