#include "screens/mock_up.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace screens {
namespace {

// One cell, where the grid has it.
void Put(term::CellGrid& grid, int x, int y, std::uint8_t ch, std::uint8_t attr, bool mono) {
  if (grid.Contains(x, y)) grid.At(x, y) = term::Cell{ch, attr, false, mono};
}

// Writes text from column x of row y in attr, cut before column `end`.
void Write(term::CellGrid& grid, int x, int y, int end, std::string_view text, std::uint8_t attr,
           bool mono) {
  for (std::size_t i = 0; i < text.size() && x + static_cast<int>(i) < end; ++i)
    Put(grid, x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]), attr, mono);
}

// Writes a note from column x of row y in its own look, cut before column `end`.
void WriteNote(term::CellGrid& grid, int x, int y, int end, const MockUpNote& note) {
  Write(grid, x, y, end, note.text, note.mono_attr, true);
}

// Blanks columns x1-x2 of row y in attr, then writes text from x1 and the note after it, cut
// at x2.
void Line(term::CellGrid& grid, int x1, int x2, int y, std::string_view text, std::uint8_t attr,
          bool mono, const MockUpNote& note = {}) {
  Write(grid, x1, y, x2 + 1, std::string(static_cast<std::size_t>(std::max(x2 - x1 + 1, 0)), ' '),
        attr, mono);
  Write(grid, x1, y, x2 + 1, text, attr, mono);
  WriteNote(grid, x1 + static_cast<int>(text.size()), y, x2 + 1, note);
}

// The frame as a window draws it by default (double lines top and bottom), with a text
// centred on its top and bottom lines by the window's header rule; the title's note follows
// the title and is centred with it.
void Frame(term::CellGrid& grid, const textui::Rect& f, std::string_view title,
           const MockUpNote& note, std::string_view footer, std::uint8_t attr, bool mono) {
  const auto [ul, ll, ur, lr, top, bottom, left, right] = textui::kDefaultFrameChars;
  const auto put = [&](int x, int y, std::uint8_t ch) { Put(grid, x, y, ch, attr, mono); };
  for (int x = f.x1 + 1; x < f.x2; ++x) put(x, f.y1, top), put(x, f.y2, bottom);
  for (int y = f.y1 + 1; y < f.y2; ++y) put(f.x1, y, left), put(f.x2, y, right);
  put(f.x1, f.y1, ul), put(f.x1, f.y2, ll), put(f.x2, f.y1, ur), put(f.x2, f.y2, lr);
  const int width = f.x2 - f.x1 - 1;
  const auto start = [&](std::size_t length) {
    return f.x1 + std::max(1, (width - static_cast<int>(length)) / 2 + 1);
  };
  // A title's closing blank follows its note.
  const bool closing = !note.text.empty() && title.ends_with(' ');
  const std::string_view head = closing ? title.substr(0, title.size() - 1) : title;
  int x = start(title.size() + note.text.size());
  Write(grid, x, f.y1, f.x2, head, attr, mono);
  x += static_cast<int>(head.size());
  WriteNote(grid, x, f.y1, f.x2, note);
  if (closing) Write(grid, x + static_cast<int>(note.text.size()), f.y1, f.x2, " ", attr, mono);
  Write(grid, start(footer.size()), f.y2, f.x2, footer, attr, mono);
}

using colors::ScreenPart;

static_assert(colors::PairsOfPart(ScreenPart::kMainText) >= 1 &&
                  colors::PairsOfPart(ScreenPart::kWindowText) >= 1,
              "the mock-up paints main screen text and window text: colors::kEditedPairs needs a "
              "pair for each");
static_assert(colors::PairsOfPart(ScreenPart::kStatusLine) == 1 &&
                  colors::PairsOfPart(ScreenPart::kWindowHighlight) == 1 &&
                  colors::PairsOfPart(ScreenPart::kWindowBorder) == 1,
              "the mock-up has one status line, one highlighted line and one frame, each in one "
              "pair of colors::kEditedPairs: another pair of these parts needs a place of its own "
              "in screens::PaintMockUp");

// The edited pair that paints line n of a part: the part's n-th pair, or its first beyond them.
std::size_t PairFor(ScreenPart part, std::size_t n) {
  std::size_t first = colors::kEditedPairs.size();
  for (std::size_t i = 0; i < colors::kEditedPairs.size(); ++i) {
    if (colors::kEditedPairs[i].part != part) continue;
    if (n == 0) return i;
    --n;
    first = std::min(first, i);
  }
  return first;
}

// What line n of a part is painted in, and the note after it: its pair's, on the pair's own line.
struct PartLine {
  std::uint8_t attr;
  MockUpNote note;
};
PartLine LineOf(const MockUp& m, const MockUpLook& look, ScreenPart part, std::size_t n) {
  const std::size_t edited = PairFor(part, n);
  return {look.attrs[edited], n < colors::PairsOfPart(part) ? m.notes[edited] : MockUpNote{}};
}

}  // namespace

MockUpLook LookOf(colors::ColorsView block, bool mono) {
  MockUpLook look;
  for (std::size_t i = 0; i < look.attrs.size(); ++i)
    look.attrs[i] = block[2 * colors::kEditedPairs[i].pair + (mono ? 1 : 0)];
  look.mono = mono;
  return look;
}

void PaintMockUp(term::CellGrid& grid, const MockUp& m, const MockUpLook& look) {
  const textui::Rect& a = m.area;
  for (int y = a.y1; y < a.y2; ++y) {
    const auto line = static_cast<std::size_t>(y - a.y1);
    const PartLine part = LineOf(m, look, ScreenPart::kMainText, line);
    Line(grid, a.x1, a.x2, y, line < m.main_lines.size() ? m.main_lines[line] : "", part.attr,
         look.mono, part.note);
  }
  const PartLine status = LineOf(m, look, ScreenPart::kStatusLine, 0);
  Line(grid, a.x1, a.x2, a.y2, m.status, status.attr, look.mono, status.note);

  const textui::Rect& w = m.window;
  const PartLine border = LineOf(m, look, ScreenPart::kWindowBorder, 0);
  Frame(grid, w, m.title, border.note, m.footer, border.attr, look.mono);
  const PartLine highlight = LineOf(m, look, ScreenPart::kWindowHighlight, 0);
  std::size_t text_lines = 0;  // the window's lines not highlighted, so far
  for (int y = w.y1 + 1; y < w.y2; ++y) {
    const int row = y - w.y1;
    const auto line = static_cast<std::size_t>(row - 1);
    const bool highlighted = row == m.highlighted_line;
    const bool holds_line = line < m.window_lines.size();
    PartLine part = highlight;
    if (!highlighted) {
      // Only a row that holds a line is a pair's own.
      part = LineOf(m, look, ScreenPart::kWindowText,
                    holds_line ? text_lines++ : colors::kEditedPairs.size());
    }
    Line(grid, w.x1 + 1, w.x2 - 1, y, holds_line ? m.window_lines[line] : "", part.attr, look.mono,
         part.note);
  }
}

}  // namespace screens
