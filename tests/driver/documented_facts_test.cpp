// The documents say what the tables say: how many pairs the window edits (and so how many
// bytes), their labels, and the contrast thresholds. A change to a table fails here, naming
// the file and the words that went stale.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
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

// The number words of each match of `said` (N pairs, N of the pairs, N colour pairs; N
// hexadecimal bytes, N bytes in all) in a text.
std::vector<std::string> Counted(const std::string& text, const std::string& said) {
  const std::regex counted("\\b(one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve) " +
                           said);
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), counted);
       it != std::sregex_iterator(); ++it)
    words.push_back((*it)[1]);
  return words;
}
const std::string kPairsSaid = "(of the |colour )?pairs\\b";
const std::string kBytesSaid = "(hexadecimal bytes|bytes in all)\\b";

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
