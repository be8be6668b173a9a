#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "term/cells.h"
#include "textui/text_window.h"

namespace screens {

// The attributes of the five parts of a program's screen that the colors screen edits, in
// its order. Mono cells show them as a monochrome display does, on any terminal.
struct MockUpLook {
  std::uint8_t main_text = 0x07;
  std::uint8_t status_line = 0x07;
  std::uint8_t window_text = 0x07;
  std::uint8_t window_highlight = 0x07;
  std::uint8_t window_border = 0x07;
  bool mono = false;
};

// The five pairs of a colors block: their colour bytes, or their mono bytes in mono cells.
MockUpLook LookOf(colors::ColorsView block, bool mono);

// A few cells right after a part's text, in a look of their own that reads whatever the part's
// colours are: a mono cell, the terminal's own text (07) or its reverse (70).
struct MockUpNote {
  std::string text;  // empty: none
  std::uint8_t mono_attr = 0x07;
};

// A program's screen, at full size or in miniature: main screen text on its background, a
// status line on the last row, and a framed window with its text and one line highlighted
// across. Texts are CP437; each is cut where its part ends.
struct MockUp {
  textui::Rect area;                    // the whole screen; the status line is its last row
  std::vector<std::string> main_lines;  // from the area's first row, left-aligned
  std::string status;
  textui::Rect window;        // the window's frame, inside the area above the status line
  std::string title, footer;  // centred on the frame's top and bottom lines
  std::vector<std::string> window_lines;  // the interior's rows from the first, left-aligned
  int highlighted_line = 0;               // the interior row (from 1) highlighted; 0 none
  // By part, in the colors screen's order: after the first main line, the status line, the
  // first window line not highlighted, the highlighted line, and the title (centred with it).
  std::array<MockUpNote, 5> notes;
};

// Paints every cell of the mock-up's area in the look's attributes.
void PaintMockUp(term::CellGrid& grid, const MockUp& mock_up, const MockUpLook& look);

}  // namespace screens
