/*
 * Paints one full-screen sample and takes it down after the next event. ShowUntilKey drives it:
 * Show checks the size, opens a window over the whole display and paints into the grid the mock-up
 * that Layout describes, and Close disposes of that window. Texts and colours come from the same
 * colours view, so the values printed are those painted with.
 */
#include "demo/sample_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "term/hex_digits.h"

namespace demo {
namespace {

// Pairs count from 0 with two bytes each, so pair 3 is bytes 6 and 7 of the block: 0x3F and 0x70
// in the demo's own area.
constexpr int kPairStatus = 3;

// The window's frame is as wide as the smallest screen; its interior's seventh row, the line
// of Window Highlight, is highlighted.
constexpr int kWindowFrameWidth = kMinColumns;
constexpr int kWindowFrameHeight = 11;
constexpr int kHighlightRow = 7;

constexpr std::array<std::string_view, 6> kIntro{
    " HUEDEMO - a program that keeps its screen colours inside its own file",
    "",
    " Every colour on this screen comes from the configuration area in this",
    " program's executable. This text is the Main Screen Text, the bottom line",
    " is the Status Line, and the window shows Window Text, Window Highlight",
    " and Window Border. Change them with HUEPATCH and start HUEDEMO again.",
};

// Cuts as well as pads: longer text loses its end. A negative width counts as 0, since the cast
// would turn it into a huge size.
std::string PadTo(std::string text, int width) {
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

}  // namespace

std::string TooSmallMessage() {
  return "Screen too small: HUEDEMO needs at least " + std::to_string(kMinColumns) +
         " columns and " + std::to_string(kMinRows) + " rows";
}

SampleScreen::SampleScreen(textui::Screen& screen, colors::ColorsView colors)
    : screen_(screen), colors_(colors) {}

bool SampleScreen::Show() {
  if (screen_.Columns() < kMinColumns || screen_.Rows() < kMinRows) return false;
  if (!main_.OpenWindow(screen_, 1, 1, screen_.Columns(), screen_.Rows(), term::Palette(colors_),
                        0))
    return false;
  main_.DrawWindow();
  screens::PaintMockUp(screen_.Grid(), Layout(), screens::LookOf(colors_, screen_.Mono()));
  return true;
}

void SampleScreen::Close() {
  main_.DisposeWindow();
}

screens::MockUp SampleScreen::Layout() const {
  const int columns = screen_.Columns();
  const int rows = screen_.Rows();
  screens::MockUp m;
  m.area = {1, 1, columns, rows};
  m.main_lines.assign(kIntro.begin(), kIntro.end());

  const term::Palette palette(colors_);
  const colors::ColorPair status = palette.Pair(kPairStatus);
  const std::string left = " HUEDEMO | Status Line " + term::TwoHexDigits(status.color) + " / " +
                           term::TwoHexDigits(status.mono) + " | " +
                           (screen_.Mono() ? "mono" : "colour") + " bytes in use";
  const std::string hint = "press any key ";
  m.status = PadTo(left, columns);
  // The hint needs 14 free cells at the right end; on a narrow screen it is left out rather than
  // written over the pair's values.
  if (static_cast<int>(left.size() + hint.size()) <= columns)
    m.status.replace(m.status.size() - hint.size(), hint.size(), hint);

  // Centred across, and below the introduction where the rows above the status line allow.
  const int x1 = (columns - kWindowFrameWidth) / 2 + 1;
  // Needs the size check in Show: below 13 rows the upper bound drops under 1, which std::clamp
  // does not allow. With 25 rows the window starts at row 8, with 13 at row 1, over the
  // introduction.
  const int y1 = std::clamp(static_cast<int>(kIntro.size()) + 2, 1, rows - 1 - kWindowFrameHeight);
  m.window = {x1, y1, x1 + kWindowFrameWidth - 1, y1 + kWindowFrameHeight - 1};
  m.title = " Sample Window ";
  m.footer = " press any key ";
  m.window_lines = {" Colours read from this program's file", "",
                    " Pair                 Colour   Mono"};
  for (const colors::EditedPair& part : colors::kEditedPairs) {
    const colors::ColorPair pair = palette.Pair(static_cast<int>(part.pair));
    // Not " " + std::string(...): g++ 12 at -O3 warns falsely (-Wrestrict) on that.
    m.window_lines.push_back(PadTo(std::string(" ").append(part.label), 24) +
                             term::TwoHexDigits(pair.color) + "       " +
                             term::TwoHexDigits(pair.mono));
  }
  // Three heading lines plus the fourth entry of kEditedPairs make 7, so a change to either means
  // changing kHighlightRow.
  m.highlighted_line = kHighlightRow;
  return m;
}

bool ShowUntilKey(textui::Screen& screen, colors::ColorsView colors) {
  SampleScreen sample(screen, colors);
  if (!sample.Show()) return false;
  screen.NextEvent();  // any key, a paste, a click or the end of input
  sample.Close();
  return true;
}

}  // namespace demo
