#pragma once
// The bytes the tool sends for its screens against ncurses sending the same screens.
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace bench {

// The terminal every terminal bench runs its programs in: an emulator of `columns` x 25 at
// TERM=xterm-256color, in a fixed small environment.
e2e::PtyOptions BenchTerminal(int columns = 80);

// Types 0123456789abcdefABCDEF into the tool's fields one key at a time at 80x25 (with the
// preview) and at 79x25 (without), records every screen it shows, has ncurses_replay show the
// same screens in the same terminal, and prints the rows: the first frame and the keys in
// all, each against the replay. False, and why on standard error, when a program did not
// show what it should.
bool ScreenBytesRows(const std::vector<std::string>& tool_argv, const std::string& replay_binary);

}  // namespace bench
