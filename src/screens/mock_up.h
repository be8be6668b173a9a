#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "term/cells.h"
#include "textui/text_window.h"

namespace screens {

// The attributes of the pairs the colors screen edits (colors::kEditedPairs), in its order.
// Mono cells show them as a monochrome display does, on any terminal.
struct MockUpLook {
  std::array<std::uint8_t, colors::kEditedPairs.size()> attrs{};
  bool mono = false;
};

// The edited pairs of a colors block: their colour bytes, or their mono bytes in mono cells.
MockUpLook LookOf(colors::ColorsView block, bool mono);

// A few cells right after a part's text, in a look of their own that reads whatever the part's
// colours are: a mono cell, the terminal's own text (07) or its reverse (70).
struct MockUpNote {
  std::string text;  // empty: none
  std::uint8_t mono_attr = 0x07;
};

// A program's screen, at full size or in miniature: main screen text on its background, a
// status line on the last row, and a framed window with its text and one line highlighted
// across. Texts are CP437; each is cut where its part ends. Each part is painted in its pair
// of the look (colors::ScreenPart): where a part has several, the first line of main_lines
// (or the first window line not highlighted) in the part's first pair, the second in its
// second, and so on; lines beyond them, and the blanks, in its first.
struct MockUp {
  textui::Rect area;                    // the whole screen; the status line is its last row
  std::vector<std::string> main_lines;  // from the area's first row, left-aligned
  std::string status;
  textui::Rect window;        // the window's frame, inside the area above the status line
  std::string title, footer;  // centred on the frame's top and bottom lines
  std::vector<std::string> window_lines;  // the interior's rows from the first, left-aligned
  int highlighted_line = 0;               // the interior row (from 1) highlighted; 0 none
  // By edited pair, each after the line its pair paints (the border's after the title,
  // centred with it).
  std::array<MockUpNote, colors::kEditedPairs.size()> notes;
};

// Paints every cell of the mock-up's area in the look's attributes.
void PaintMockUp(term::CellGrid& grid, const MockUp& mock_up, const MockUpLook& look);

}  // namespace screens
