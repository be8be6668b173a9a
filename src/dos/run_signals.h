#pragma once

namespace dos {

// What the run's signals mean to the driver, given to it by whoever starts the run: the break
// flag (Ctrl+C, this host's Ctrl+Break) and the holding back of the signals that end the run
// while a step must not be cut in half.
class RunSignals {
 public:
  virtual ~RunSignals() = default;
  // A Ctrl+C came since the start of the run (and no screen took it as its own key).
  virtual bool BreakPending() const = 0;
  // Holds back the ending signals until the matching Release; holds may nest.
  virtual void HoldEnds() = 0;
  virtual void ReleaseEnds() = 0;
};

// The ending signals held for a scope.
class EndsHeld {
 public:
  explicit EndsHeld(RunSignals& signals) : signals_(signals) { signals_.HoldEnds(); }
  ~EndsHeld() { signals_.ReleaseEnds(); }
  EndsHeld(const EndsHeld&) = delete;
  EndsHeld& operator=(const EndsHeld&) = delete;

 private:
  RunSignals& signals_;
};

// A run that hears no signals: no break ever, nothing to hold.
RunSignals& NoRunSignals();

}  // namespace dos
