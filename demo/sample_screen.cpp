#include "demo/sample_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace demo {
namespace {

// The pairs, as HUEPATCH names them.
constexpr int kPairMain = 0;
constexpr int kPairStatus = 3;
constexpr int kPairWindowText = 25;
constexpr int kPairHighlight = 26;
constexpr int kPairBorder = 27;

// Where TextWindow takes its interior and frame colours from.
constexpr int kWindowInteriorPair = 0;
constexpr int kWindowFramePair = 2;

constexpr int kWindowWidth = kMinColumns - 2;  // interior
constexpr int kWindowHeight = 9;
constexpr int kHighlightRow = 7;

constexpr std::array<std::string_view, 6> kIntro{
    " HUEDEMO - a program that keeps its screen colours inside its own file",
    "",
    " Every colour on this screen comes from the configuration area in this",
    " program's executable. This text is the Main Screen Text, the bottom line",
    " is the Status Line, and the window shows Window Text, Window Highlight",
    " and Window Border. Change them with HUEPATCH and start HUEDEMO again.",
};

std::string PadTo(std::string text, int width) {
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

}  // namespace

std::string Hex(std::uint8_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string TooSmallMessage() {
  return "Screen too small: HUEDEMO needs at least " + std::to_string(kMinColumns) +
         " columns and " + std::to_string(kMinRows) + " rows";
}

SampleScreen::SampleScreen(textui::Screen& screen, colors::ColorsView colors)
    : screen_(screen), colors_(colors) {
  std::copy(colors.begin(), colors.end(), window_colors_.begin());
  auto move_pair = [&](int to, int from) {
    window_colors_[2 * to] = colors[2 * from];
    window_colors_[2 * to + 1] = colors[2 * from + 1];
  };
  move_pair(kWindowInteriorPair, kPairWindowText);
  move_pair(kWindowFramePair, kPairBorder);
}

bool SampleScreen::Show() {
  const int columns = screen_.Columns();
  const int rows = screen_.Rows();
  if (columns < kMinColumns || rows < kMinRows) return false;

  // Centred across, and below the introduction where the rows above the status line allow.
  const int x1 = (columns - (kWindowWidth + 2)) / 2 + 2;
  const int frame_top =
      std::clamp(static_cast<int>(kIntro.size()) + 2, 1, rows - 1 - (kWindowHeight + 2));
  const int y1 = frame_top + 1;
  if (!main_.OpenWindow(screen_, 1, 1, columns, rows, term::Palette(colors_),
                        textui::kWinClearOnDraw) ||
      !window_.OpenWindow(screen_, x1, y1, x1 + kWindowWidth - 1, y1 + kWindowHeight - 1,
                          term::Palette(window_colors_),
                          textui::kWinFramed | textui::kWinClearOnDraw)) {
    main_.DisposeWindow();
    return false;
  }
  PaintMainScreen();
  PaintWindow();
  return true;
}

void SampleScreen::Close() {
  window_.DisposeWindow();
  main_.DisposeWindow();
}

void SampleScreen::PaintMainScreen() {
  main_.DrawWindow();
  const std::uint8_t text = main_.ResolvePair(kPairMain);
  int row = 1;
  for (std::string_view line : kIntro) main_.WriteInWindow(line, row++, 1, text);

  const colors::ColorPair status = term::Palette(colors_).Pair(kPairStatus);
  const std::string left = " HUEDEMO | Status Line " + Hex(status.colour) + " / " +
                           Hex(status.mono) + " | " + (screen_.Mono() ? "mono" : "colour") +
                           " bytes in use";
  const std::string hint = "press any key ";
  const int width = screen_.Columns();
  std::string line = PadTo(left, width);
  if (static_cast<int>(left.size() + hint.size()) <= width)
    line.replace(line.size() - hint.size(), hint.size(), hint);
  main_.WriteInWindow(line, screen_.Rows(), 1, main_.ResolvePair(kPairStatus));
}

void SampleScreen::PaintWindow() {
  const colors::ColorPair border = term::Palette(colors_).Pair(kPairBorder);
  window_.AddHeader(" Sample Window ", textui::kHeaderTopCentre, border.colour, border.mono);
  window_.AddHeader(" press any key ", textui::kHeaderBottomCentre, border.colour, border.mono);
  window_.DrawWindow();

  const std::uint8_t text = window_.ResolvePair(kPairWindowText);
  window_.WriteInWindow(" Colours read from this program's file", 1, 1, text);
  window_.WriteInWindow(" Pair                 Colour   Mono", 3, 1, text);
  struct Line {
    int row;
    int pair;
    std::string_view label;
  };
  constexpr std::array<Line, 5> kLines{{
      {4, kPairMain, "Main Screen Text"},
      {5, kPairStatus, "Status Line"},
      {6, kPairWindowText, "Window Text"},
      {kHighlightRow, kPairHighlight, "Window Highlight"},
      {8, kPairBorder, "Window Border"},
  }};
  for (const Line& line : kLines) {
    const colors::ColorPair pair = term::Palette(colors_).Pair(line.pair);
    // Not " " + std::string(...): g++ 12 at -O3 warns falsely (-Wrestrict) on that.
    const std::string label = PadTo(std::string(" ").append(line.label), 24);
    const std::string values = label + Hex(pair.colour) + "       " + Hex(pair.mono);
    const std::uint8_t attr =
        line.row == kHighlightRow ? window_.ResolvePair(kPairHighlight) : text;
    window_.WriteInWindow(PadTo(values, kWindowWidth), line.row, 1, attr);
  }
}

bool ShowUntilKey(textui::Screen& screen, colors::ColorsView colors) {
  SampleScreen sample(screen, colors);
  if (!sample.Show()) return false;
  screen.ReadKey();
  sample.Close();
  return true;
}

}  // namespace demo
