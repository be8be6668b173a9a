/*
 * Reduces timings to a median and a worst value, pairs two series into one ratio, and prints
 * tab-separated rows and notes, flushing after each. Print formats the ratio and its bound with
 * the same function, so that equal texts reveal a rounding tie.
 */
#include "common/figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {

Summary Summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  // With an even count this takes the upper of the two middle values: of four, the third smallest.
  return {values[values.size() / 2], values.back()};
}

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i) {
    // Pairs whose peer figure is zero are skipped; if no pair is left, the result is 0.
    if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
  }
  return Summarize(ratios).median;
}

std::string Format(const char* format, double value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ms(const Summary& summary, const char* format) {
  return Format(format, summary.median) + " ms (" + Format(format, summary.worst) + ")";
}

std::string Ratio(double ratio) {
  return ratio > 0 && ratio < 0.1 ? Format("1/%.0f", 1 / ratio) : Format("%.2f", ratio);
}

void Print(const Row& row) {
  std::string ratio = "-", goal = "-", verdict = "-";
  if (row.ratio) ratio = Ratio(*row.ratio);
  if (row.goal) goal = row.goal->text;
  // A ratio rounded onto its bound would hide which side of it the figure is.
  if (row.ratio && row.goal && ratio == Ratio(row.goal->at_most)) {
    // Against a bound of 1.15, a ratio of 1.153 also formats as 1.15, so it is printed as 1.15300.
    ratio = Format("%.5f", *row.ratio);
  }
  if (!row.missing.empty()) {
    verdict = row.missing;
  } else if (row.goal && row.ratio) {
    verdict = *row.ratio <= row.goal->at_most ? "met" : "NOT MET";
  }
  std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.figure.c_str(), row.ours.c_str(),
              row.peer.c_str(), row.peer_value.c_str(), ratio.c_str(), goal.c_str(),
              verdict.c_str());
  std::fflush(stdout);
}

void Note(const std::string& text) {
  std::printf("note\t%s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace bench
