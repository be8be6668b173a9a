/*
 * Ties the hold on signals to the EndSignalsHeld object's lifetime.
 */
#include "host/signals_held.h"

#include "host/terminal_modes.h"

namespace host {

SignalsHeld::SignalsHeld() : held_(std::make_unique<EndSignalsHeld>()) {}
SignalsHeld::~SignalsHeld() = default;

}  // namespace host
