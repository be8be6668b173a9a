#include "screens/colors_preview.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "screens/mock_up.h"
#include "screens/preview_notes.h"

namespace screens {
namespace {

// Each mock-up has a caption row above it, in the terminal's own colours, and ten rows:
// main screen text, a window with its text and highlighted line, and the status line.
constexpr int kSlotRows = 11;
constexpr int kWindowTop = 3, kWindowBottom = 7;  // rows of the mock-up, from 1
constexpr int kWindowMargin = 2;                  // main screen columns either side of it
constexpr int kWindowMaxWidth = 42;               // as the demo's, on wide terminals

using colors::ScreenPart;

// Rows above the window and inside it: each pair of the main screen text has a line above the
// window, each pair of the window's text and its highlight a line inside it.
static_assert(colors::PairsOfPart(ScreenPart::kMainText) <= kWindowTop - 1 &&
                  colors::PairsOfPart(ScreenPart::kWindowText) +
                          colors::PairsOfPart(ScreenPart::kWindowHighlight) <=
                      kWindowBottom - kWindowTop - 1,
              "the preview's mock-up has no row for every pair of colors::kEditedPairs: make it "
              "taller (kSlotRows, kWindowTop, kWindowBottom and ColorsPreview::kBottom)");

std::string Indented(std::string_view text) {
  return std::string(" ").append(text);
}

// The narrowest window that holds its longest label and a note after it, inside its frame;
// at 80 columns the margins give way to it.
constexpr int NarrowestWindow() {
  std::size_t label = 0;
  for (const colors::EditedPair& edited : colors::kEditedPairs)
    if (colors::InWindow(edited.part)) label = std::max(label, 1 + edited.label.size());
  return static_cast<int>(label) + kNoteWidth + 2;
}
static_assert(NarrowestWindow() <= ColorsPreview::kMinColumns - ColorsPreview::kLeft + 1,
              "a window pair's label in colors::kEditedPairs is too long for the preview's "
              "mock-up at 80 columns: shorten it");

// The mock-up of rows y1 to y1 + 9 between columns x1 and x2, with the look's notes: each
// pair's label on the line it paints.
MockUp SmallMockUp(int x1, int x2, int y1, const MockUpLook& look) {
  MockUp m;
  m.area = {x1, y1, x2, y1 + kSlotRows - 2};
  const int columns = x2 - x1 + 1;
  const int margin = std::clamp((columns - NarrowestWindow()) / 2, 0, kWindowMargin);
  const int width = std::min(columns - 2 * margin, kWindowMaxWidth);
  const int wx1 = x1 + (columns - width) / 2;
  m.window = {wx1, y1 + kWindowTop - 1, wx1 + width - 1, y1 + kWindowBottom - 1};
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    const std::string label = Indented(edited.label);
    switch (edited.part) {
      case ScreenPart::kMainText:
        m.main_lines.push_back(label);
        break;
      case ScreenPart::kStatusLine:
        m.status = label;
        break;
      case ScreenPart::kWindowHighlight:
        m.window_lines.push_back(label);
        m.highlighted_line = static_cast<int>(m.window_lines.size());
        break;
      case ScreenPart::kWindowText:
        m.window_lines.push_back(label);
        break;
      case ScreenPart::kWindowBorder:
        m.title = label + " ";
        break;
    }
  }
  m.notes = ReadabilityNotes(look);
  return m;
}

// The caption row: the text, then blanks to the right edge, shown as the terminal's own text.
void Caption(term::CellGrid& grid, int x1, int x2, int y, std::string_view text) {
  for (int x = x1; x <= x2; ++x) {
    const auto i = static_cast<std::size_t>(x - x1);
    grid.At(x, y) =
        term::Cell::Mono(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ', 0x07);
  }
}

}  // namespace

std::optional<std::uint8_t> TypedValue(const textui::FieldText& text) {
  if (text.Text().empty() || text.Text().find(' ') != std::string::npos) return std::nullopt;
  const std::optional<unsigned> value = text.Value();
  if (!value || *value > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

bool ColorsPreview::Open(textui::Screen& screen, colors::ColorsView block) {
  Close();
  // Hidden, and placed where it will stand at its first draw; one cell fits any screen.
  if (!OpenWindow(screen, 1, 1, 1, 1, term::Palette(colors::OwnColorsBlock()), 0)) return false;
  block_ = block;
  std::copy(block.begin(), block.end(), shown_bytes_.begin());
  return true;
}

void ColorsPreview::Follow(std::size_t index, const textui::FieldText& text) {
  if (index >= shown_bytes_.size() || index >= block_.size()) return;
  const std::uint8_t value = TypedValue(text).value_or(block_[index]);
  if (value == shown_bytes_[index]) return;
  shown_bytes_[index] = value;
  if (IsShown()) Paint();
}

int ColorsPreview::RightEdge() const {
  return std::min(GetScreen().DisplayColumns(), GetScreen().Columns());
}

bool ColorsPreview::OnEvent(const term::Event& event) {
  if (event.kind != term::Event::Kind::Resize) return false;
  FitDisplay();
  return true;
}

void ColorsPreview::FitDisplay() {
  if (!IsOpen()) return;
  const bool fits = RightEdge() >= kMinColumns && GetScreen().Rows() >= kBottom;
  if (IsShown() && (!fits || RightEdge() != Interior().x2)) EraseWindow();
  if (fits && !IsShown()) Draw();
}

void ColorsPreview::Draw() {
  // No room: no preview, nothing else lost.
  if (!MoveWindow(kLeft, kTop, RightEdge(), kBottom)) return;
  DrawWindow();
  Paint();
}

void ColorsPreview::Paint() {
  term::CellGrid& grid = GetScreen().Grid();
  const textui::Rect area = Interior();
  // A monochrome display shows only the mono attributes, so only they are previewed there.
  const bool color = !GetScreen().Mono();
  int y = area.y1;
  for (const bool mono : {false, true}) {
    if (!mono && !color) continue;
    Caption(grid, area.x1, area.x2, y, mono ? " Mono" : " Color");
    const MockUpLook look = LookOf(shown_bytes_, mono);
    PaintMockUp(grid, SmallMockUp(area.x1, area.x2, y + 1, look), look);
    y += kSlotRows;
  }
}

void ColorsPreview::Close() {
  DisposeWindow();
  block_ = {};
}

}  // namespace screens
