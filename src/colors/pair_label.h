#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace colors {

// The edited pairs (kEditedPairs) that a label typed by a user names: a label given whole, or
// a prefix of labels, in any case of the letters A to Z. A whole label names its pair alone,
// also where it begins another one.
struct LabelMatch {
  // Indices into kEditedPairs, in their order: one for a label that names a single pair,
  // none for one that fits no label, several for a prefix that fits more than one.
  std::vector<std::size_t> fitting;
  bool Unique() const { return fitting.size() == 1; }
};

LabelMatch MatchLabel(std::string_view typed);

}  // namespace colors
