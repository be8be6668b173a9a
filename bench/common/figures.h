#pragma once
// The rows every benchmark prints for bench/run-all.sh: one figure of the tool against one
// peer measured in the same run, the ratio of the two and the goal it is held to. Each row
// is seven tab-separated fields (figure, huepatch, peer, peer figure, ratio, goal, verdict);
// a note is "note", a tab and its text.
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Summary {
  double median = 0, worst = 0;  // worst: the largest
};
Summary Summarize(std::vector<double> values);

// The median of the ratios ours[i] / peer[i]: runs made one after the other in the same round
// are compared with each other, so a machine that drifts during the series moves both.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peer);

// A bound the ratio (ours / peer) is held to; nothing where the figure has no goal.
struct Goal {
  double at_most = 0;
  std::string text;  // as printed, e.g. "<= 1.15"
};

struct Row {
  std::string figure, ours, peer, peer_value;
  std::optional<double> ratio;  // nothing: the peer could not be measured
  std::optional<Goal> goal;
  std::string missing;  // why there is no ratio (printed as the verdict)
};
void Print(const Row& row);
void Note(const std::string& text);

std::string Format(const char* format, double value);
// "12.3 ms (13.0)": the median, then the worst in brackets.
std::string Ms(const Summary& summary, const char* format = "%.1f");
// "0.87", or "1/190" below 0.1, where a fraction says more.
std::string Ratio(double ratio);

}  // namespace bench
