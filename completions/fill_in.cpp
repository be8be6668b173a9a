// Writes a shell completion file from its template, with the facts the tool's own tables
// hold: @HUEPATCH_LABELS@ becomes the entry window's labels, each in single quotes (both
// shells read that as a list), and @HUEPATCH_PAIR_COUNT@ how many they are, in words.
//   fill_in TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "colors/config_area.h"
#include "driver/messages.h"

namespace {

std::string QuotedLabels() {
  std::string words;
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    if (!words.empty()) words += ' ';
    words.append("'").append(edited.label).append("'");
  }
  return words;
}

void ReplaceAll(std::string& text, std::string_view name, std::string_view value) {
  for (std::size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fill_in TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  if (in.is_open()) text << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    std::cerr << "fill_in: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string filled = text.str();
  ReplaceAll(filled, "@HUEPATCH_LABELS@", QuotedLabels());
  ReplaceAll(filled, "@HUEPATCH_PAIR_COUNT@", driver::messages::PairCountWord());
  if (filled.find("@HUEPATCH_") != std::string::npos) {
    std::cerr << "fill_in: " << argv[1] << " names a fact fill_in does not know\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << filled;
  out.close();
  if (!out) {
    std::cerr << "fill_in: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
