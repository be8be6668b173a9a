// The table of edited pairs the facts tests build the tool with: the tool's own and a sixth,
// a window's scroll bar, that nothing else in the sources names.
inline constexpr std::array kEditedPairs = [] {
  std::array<EditedPair, kToolEditedPairs.size() + 1> pairs{};
  for (std::size_t i = 0; i < kToolEditedPairs.size(); ++i) pairs[i] = kToolEditedPairs[i];
  pairs.back() = {29, "Scroll Bar", ScreenPart::kWindowText};
  return pairs;
}();
