#include "screens/help_window.h"

#include "colors/config_area.h"

namespace screens {
namespace {

constexpr std::string_view kBottomHeader = " Any key closes this window ";

bool IsBroadcast(const term::Event& event) {
  using Kind = term::Event::Kind;
  return event.kind == Kind::Resize || event.kind == Kind::Resume || event.kind == Kind::Keyboard;
}

}  // namespace

std::optional<term::Event> HelpWindow::Show(textui::Screen& screen, const HelpPage& page) {
  const term::Palette palette(colors::OwnColorsBlock());
  const int bottom = kTop + static_cast<int>(page.lines.size()) - 1;
  if (!OpenWindow(screen, kLeft, kTop, kRight, bottom, palette,
                  textui::kWinFramed | textui::kWinClearOnDraw)) {
    return std::nullopt;
  }
  const term::ColorPair title = palette.Pair(term::PairRole::CurrentPrompt);
  const term::ColorPair note = palette.Pair(term::PairRole::Prompt);
  AddHeader(page.title, textui::kHeaderTopCentre, title.color, title.mono);
  AddHeader(kBottomHeader, textui::kHeaderBottomCentre, note.color, note.mono);
  AddShadow(0, 0);
  page_ = &page;
  DrawWindow();
  Paint();
  // The field's cursor does not show through; the screen places it again once this is gone.
  term::CursorState cursor = screen.Cursor();
  cursor.shape = term::CursorShape::Hidden;
  screen.SetCursor(cursor);

  std::optional<term::Event> given_back;
  for (bool done = false; !done;) {
    const term::Event event = screen.NextEvent();
    switch (event.kind) {
      case term::Event::Kind::Key:
      case term::Event::Kind::Mouse:
      case term::Event::Kind::Paste:
        done = true;
        break;
      case term::Event::Kind::Break:
      case term::Event::Kind::End:
        given_back = event;
        done = true;
        break;
      default:
        break;
    }
  }
  DisposeWindow();
  page_ = nullptr;
  return given_back;
}

bool HelpWindow::OnEvent(const term::Event& event) {
  if (IsBroadcast(event) && IsShown()) {
    EraseWindow();
    stepped_aside_ = true;
  }
  return false;  // a press falls through to the reader, which closes the window
}

void HelpWindow::AfterBroadcast(const term::Event& event) {
  if (!IsBroadcast(event) || !stepped_aside_) return;
  stepped_aside_ = false;
  DrawWindow();
  Paint();
}

void HelpWindow::Paint() {
  if (page_ == nullptr) return;
  term::CellGrid& grid = GetScreen().Grid();
  const textui::Rect in = Interior();
  for (std::size_t row = 0; row < page_->lines.size(); ++row) {
    int column = 1;
    for (const HelpPiece& piece : page_->lines[row]) {
      const int y = in.y1 + static_cast<int>(row);
      for (const char ch : piece.text) {
        const int x = in.x1 + column - 1;
        if (x > in.x2) break;
        const auto glyph = static_cast<std::uint8_t>(ch);
        switch (piece.look) {
          case HelpPiece::Look::Plain:
            grid.At(x, y) = {glyph, ResolvePair(term::PairRole::Interior)};
            break;
          case HelpPiece::Look::Heading:
            grid.At(x, y) = {glyph, ResolvePair(term::PairRole::Prompt)};
            break;
          case HelpPiece::Look::Sample:
            grid.At(x, y) = {glyph, piece.attr};  // as the chart shows it
            break;
          case HelpPiece::Look::MonoSample:
            grid.At(x, y) = term::Cell::Mono(glyph, piece.attr);
            break;
        }
        ++column;
      }
    }
  }
}

}  // namespace screens
