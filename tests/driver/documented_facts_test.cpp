// The documents say what the tables say: how many pairs the window edits (and so how many
// bytes), their labels, and the contrast thresholds. A change to a table fails here, naming
// the file and the words that went stale.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "colors/config_area.h"
#include "colors/contrast.h"
#include "driver/messages.h"

namespace {

const std::vector<std::string> kDocuments = {"README.md", "huepatch.1", "docs/architecture.md",
                                             "docs/screens.md"};

std::string Read(const std::string& name) {
  std::ifstream in(std::string(HUEPATCH_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr std::string_view kNumbers[] = {"one",   "two",   "three", "four", "five",   "six",
                                         "seven", "eight", "nine",  "ten",  "eleven", "twelve"};

// The number word of each place a text says one of `said` after one ("five pairs", "ten
// bytes in all"), the word standing alone.
std::vector<std::string> Counted(const std::string& text, const std::vector<std::string>& said) {
  std::vector<std::string> words;
  for (const std::string_view number : kNumbers) {
    for (const std::string& tail : said) {
      const std::string phrase = std::string(number) + " " + tail;
      for (std::size_t at = text.find(phrase); at != std::string::npos;
           at = text.find(phrase, at + 1)) {
        const bool starts_word =
            at == 0 || std::isalpha(static_cast<unsigned char>(text[at - 1])) == 0;
        const std::size_t end = at + phrase.size();
        const bool ends_word =
            end == text.size() || std::isalpha(static_cast<unsigned char>(text[end])) == 0;
        if (starts_word && ends_word) words.emplace_back(number);
      }
    }
  }
  return words;
}
const std::vector<std::string> kPairsSaid = {"pairs", "of the pairs", "colour pairs"};
const std::vector<std::string> kBytesSaid = {"hexadecimal bytes", "bytes in all"};

TEST(DocumentedFacts, EveryCountOfPairsAndBytesIsTheTables) {
  const std::string pairs(driver::messages::PairCountWord());
  const std::string bytes(driver::messages::NumberWord(2 * colors::kEditedPairs.size()));
  for (const std::string& name : kDocuments) {
    const std::string text = Read(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const std::string& word : Counted(text, kPairsSaid))
      EXPECT_EQ(word, pairs) << name << " says \"" << word << " pairs\"";
    for (const std::string& word : Counted(text, kBytesSaid))
      EXPECT_EQ(word, bytes) << name << " says \"" << word << " bytes\"";
  }
}

TEST(DocumentedFacts, TheManualNamesEveryLabelWithItsPair) {
  const std::string manual = Read("huepatch.1");
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    const std::string entry =
        ".B " + std::string(edited.label) + "\npair " + std::to_string(edited.pair) + " (bytes " +
        std::to_string(2 * edited.pair) + " and " + std::to_string(2 * edited.pair + 1) + ")\n";
    EXPECT_NE(manual.find(entry), std::string::npos) << "huepatch.1 lacks\n" << entry;
  }
}

// 3.0 as "3:1", 4.5 as "4.5:1".
std::string Ratio(double ratio) {
  std::string text = colors::RatioText(ratio);
  if (const std::size_t at = text.find(".0:"); at != std::string::npos) text.erase(at, 2);
  return text;
}

TEST(DocumentedFacts, TheThresholdsAreTheOnesTheToolUses) {
  const std::string readable = "under " + Ratio(colors::kReadableRatio);
  const std::string marked = "Under " + Ratio(colors::kMarkedRatio);
  EXPECT_NE(Read("README.md").find(readable), std::string::npos) << "README.md: " << readable;
  const std::string manual = Read("huepatch.1");
  EXPECT_NE(manual.find(readable), std::string::npos) << "huepatch.1: " << readable;
  EXPECT_NE(manual.find(marked), std::string::npos) << "huepatch.1: " << marked;
}

}  // namespace
