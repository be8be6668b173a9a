#pragma once
#include <optional>

#include "dos/run_signals.h"
#include "host/signals/signals.h"

namespace host {

// The run's signals as this host handles them: the break flag of the handlers' table, and
// the ending signals held back for as long as any hold is open.
class PosixRunSignals final : public dos::RunSignals {
 public:
  bool BreakPending() const override { return host::BreakPending(); }
  void HoldEnds() override {
    if (depth_++ == 0) held_.emplace();
  }
  void ReleaseEnds() override {
    if (depth_ > 0 && --depth_ == 0) held_.reset();
  }

 private:
  int depth_ = 0;
  std::optional<SignalsHeld> held_;
};

}  // namespace host
