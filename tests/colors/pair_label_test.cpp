#include "colors/pair_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Indices into the entry window's pairs: 0 Main Screen Text, 1 Status Line, 2 Window Text,
// 3 Window Highlight, 4 Window Border.
TEST(MatchLabel, AWholeLabelOrAPrefixOfOneInAnyCase) {
  const struct {
    const char* typed;
    std::vector<std::size_t> fitting;
  } cases[] = {
      {"Main Screen Text", {0}},
      {"main screen text", {0}},
      {"MAIN SCREEN TEXT", {0}},
      {"main", {0}},
      {"M", {0}},
      {"status", {1}},
      {"Status Line", {1}},
      {"window t", {2}},
      {"Window H", {3}},
      {"window border", {4}},
      {"window", {2, 3, 4}},
      {"W", {2, 3, 4}},
      {"Window ", {2, 3, 4}},
      {"Main Screen Text!", {}},  // longer than the label
      {"status line ", {}},
      {"Mainscreen", {}},
      {"Window_Text", {}},
      {"foo", {}},
      {"", {}},
      {"\xC3\xA4", {}},  // outside ASCII, nothing folds
  };
  for (const auto& c : cases) {
    const colors::LabelMatch match = colors::MatchLabel(c.typed);
    EXPECT_EQ(match.fitting, c.fitting) << '"' << c.typed << '"';
    EXPECT_EQ(match.Unique(), c.fitting.size() == 1) << '"' << c.typed << '"';
  }
}

}  // namespace
