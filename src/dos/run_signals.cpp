#include "dos/run_signals.h"

namespace dos {
namespace {

class NoSignals final : public RunSignals {
 public:
  bool BreakPending() const override { return false; }
  void HoldEnds() override {}
  void ReleaseEnds() override {}
};

}  // namespace

RunSignals& NoRunSignals() {
  static NoSignals none;
  return none;
}

}  // namespace dos
