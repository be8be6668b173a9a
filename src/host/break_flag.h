#pragma once

namespace host {

// Ctrl+C outside the entry screen is this host's Ctrl+Break: SIGINT only sets a flag, which
// the driver acts on after its next message line and the key source turns into a Break key.
void InstallBreakHandler();
bool BreakPending();
void ClearBreak();

}  // namespace host
