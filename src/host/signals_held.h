#pragma once
#include <memory>

namespace host {

class EndSignalsHeld;

// Holds back the signals that end or stop the run while it lives (a header without the
// system's signal types, for the layers above the host).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  std::unique_ptr<EndSignalsHeld> held_;
};

}  // namespace host
