#pragma once
// Where the tool's colors screen stands on an 80x25 terminal, and the one rule for when it is
// up: the tests and the benchmarks wait for the same thing.
#include <chrono>
#include <string>
#include <string_view>

#include "e2e/pty_session.h"
#include "support/colors_layout.h"

namespace e2e {

using testsupport::ChartDigit;
using testsupport::FieldPos;
using testsupport::kColorX;
using testsupport::kFields;
using testsupport::kMonoX;

// Under load and sanitizers the first frame can take a while.
inline constexpr auto kStartTimeout = std::chrono::milliseconds(20'000);

// The line that stands where the terminal has not said that Ctrl+Enter comes apart from Enter
// (libvterm answers only the primary attributes).
inline constexpr std::string_view kKeysHint = "If Ctrl+Enter moves on, Ctrl+J accepts";

// The first frame is on the terminal: on the alternate screen, its last window drawn, the
// cursor shown on field 1's first digit (a frame ends by showing it there). The tool asks the
// terminal its questions only after it.
inline bool FirstFrameShown(const PtySession& session) {
  return session.AltScreen() && session.CursorVisible() && session.CursorX() == kFields[0].x &&
         session.CursorY() == kFields[0].y &&
         session.ScreenText().find("Window Border") != std::string::npos;
}

// The colors screen is up and waits for keys: its first frame shown, and the terminal's
// answers to the tool's queries heard (the hint shows).
inline bool ColorsScreenUp(const PtySession& session) {
  return FirstFrameShown(session) && session.ScreenText().find(kKeysHint) != std::string::npos;
}

// Waits until the screen is up; false when it is not within the timeout.
inline bool WaitForColorsScreen(PtySession& session,
                                std::chrono::milliseconds timeout = kStartTimeout) {
  return session.WaitFor([&] { return ColorsScreenUp(session); }, timeout);
}

// Waits until the cursor shows at `offset` digits into the field.
inline bool WaitForCursor(PtySession& session, FieldPos at, int offset = 0) {
  return session.WaitFor([&] {
    return session.CursorVisible() && session.CursorX() == at.x + offset &&
           session.CursorY() == at.y;
  });
}

}  // namespace e2e
