/*
 * Supplies one shared object for runs without signals: it reports no break, and holding or
 * releasing does nothing.
 */
#include "driver/run_signals.h"

namespace driver {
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

}  // namespace driver
