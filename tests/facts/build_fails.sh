#!/bin/sh
# A table of edited pairs that a place cannot follow fails to build, and the message says
# what to change: each case compiles the one source file that cannot follow it.
#   build_fails.sh CXX SOURCE_DIR
set -u
cxx=${1:?usage: build_fails.sh CXX SOURCE_DIR}
src=${2:?usage: build_fails.sh CXX SOURCE_DIR}/src
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0

# case_fails NAME SOURCE MESSAGE PAIR...: the tool's table with the PAIRs added must fail in
# SOURCE with MESSAGE.
case_fails() {
  name=$1 source=$2 message=$3
  shift 3
  added=$(printf 'EditedPair%s, ' "$@")
  cat >"$dir/$name.h" <<TABLE
inline constexpr std::array kAddedPairs{$added};
inline constexpr std::array kEditedPairs = [] {
  std::array<EditedPair, kToolEditedPairs.size() + kAddedPairs.size()> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i)
    pairs[i] = i < kToolEditedPairs.size() ? kToolEditedPairs[i]
                                           : kAddedPairs[i - kToolEditedPairs.size()];
  return pairs;
}();
TABLE
  if out=$("$cxx" -std=c++20 -fsyntax-only -I"$src" "-DHUEPATCH_EDITED_PAIRS=\"$dir/$name.h\"" \
    "$src/$source" 2>&1); then
    echo "$name: src/$source builds, but cannot follow the table"
    status=1
  elif ! printf '%s' "$out" | grep -qF "$message"; then
    echo "$name: src/$source fails without saying \"$message\":"
    printf '%s\n' "$out" | grep -m3 error
    status=1
  fi
}

case_fails second-status-line screens/mock_up.cpp \
  "another pair of these parts needs a place of its own in screens::PaintMockUp" \
  '{1, "Second Status", ScreenPart::kStatusLine}'
case_fails fourth-window-line screens/colors_preview.cpp \
  "the preview's mock-up has no row for every pair" \
  '{29, "Scroll Bar", ScreenPart::kWindowText}' '{30, "Status Bar", ScreenPart::kWindowText}'
case_fails long-window-label screens/colors_preview.cpp \
  "is too long for the preview's mock-up at 80 columns" \
  '{29, "Window Scroll Bar", ScreenPart::kWindowText}'
case_fails long-label screens/colors_screen.cpp "a label reaches its colour byte" \
  '{1, "Main Screen Bright Text", ScreenPart::kMainText}'
case_fails quoted-label colors/edited_pairs_check.cpp "each label is printable ASCII" \
  "{29, \"Scroll 'Bar'\", ScreenPart::kWindowText}"
case_fails same-label colors/edited_pairs_check.cpp "differs from every other in any case" \
  '{29, "window text", ScreenPart::kWindowText}'
case_fails window-before-screen colors/edited_pairs_check.cpp \
  "the screen's own parts come first" '{1, "Bright Text", ScreenPart::kMainText}'
case_fails pair-outside colors/edited_pairs_check.cpp "a pair lies outside the colors block" \
  '{31, "Scroll Bar", ScreenPart::kWindowText}'
exit $status
