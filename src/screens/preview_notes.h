#pragma once
#include <array>

#include "colors/config_area.h"
#include "screens/mock_up.h"

namespace screens {

// What the preview says after each part's label, by part in the colors screen's order, so
// that a pair that cannot be read is seen at a glance. In the colour mock-up: the pair's
// contrast ratio, reversed and led by "!" under 3:1. In the mono mock-up: "!blank", reversed,
// where the mono byte shows no text; nothing where it shows.
std::array<MockUpNote, 5> ReadabilityNotes(colors::ColorsView block, bool mono);

// The widest note, for a layout that does not move as the notes change.
inline constexpr int kNoteWidth = 6;

}  // namespace screens
