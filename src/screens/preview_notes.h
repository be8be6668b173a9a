#pragma once
#include <array>

#include "screens/mock_up.h"

namespace screens {

// What the preview says after each pair's label in the mock-up of look, by edited pair, so
// that a pair that cannot be read is seen at a glance. In the colour mock-up: the pair's
// contrast ratio, reversed and led by "!" under colors::kMarkedRatio. In the mono mock-up:
// "!blank", reversed, where the mono byte shows no text; nothing where it shows.
using ReadabilityNoteSet = decltype(MockUp::notes);
ReadabilityNoteSet ReadabilityNotes(const MockUpLook& look);

// The widest note, for a layout that does not move as the notes change.
inline constexpr int kNoteWidth = 6;

}  // namespace screens
