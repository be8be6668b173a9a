#pragma once

namespace host {

// Ctrl+C outside the entry screen is this host's Ctrl+Break: SIGINT only sets a flag, which
// the driver acts on after its next message line and the key source turns into a Break key.
void InstallBreakHandler();
bool BreakPending();
void ClearBreak();

// Each Ctrl+C outside the screen also leaves one Break key for the screen. Taking that key
// keeps the flag: the run still ends with "^C" after its outcome line. A Ctrl+C typed on the
// screen is a key of its own and clears the flag instead.
bool TakeBreakKey();

}  // namespace host
