#include "textui/text_window.h"

#include <algorithm>
#include <utility>

#include "dos/init_result.h"
#include "textui/release_storage.h"

namespace textui {

namespace {

constexpr std::size_t kMaxText = 255;

// Both edges belong to the rectangle: x1 = 5 and x2 = 5 is one column wide.
int Width(const Rect& r) {
  return r.x2 - r.x1 + 1;
}
int Height(const Rect& r) {
  return r.y2 - r.y1 + 1;
}

// Calls f(x, y) for every cell of r, row by row.
template <typename F>
void ForEachCell(const Rect& r, F f) {
  // The cell buffers hold no coordinates, so saving and restoring match up only because both walk
  // the rectangle in this same order.
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) f(x, y);
}

// Call it only for a rectangle FitsOn has accepted: a negative width or height would turn into a
// huge unsigned count.
std::size_t CellCount(const Rect& r) {
  return static_cast<std::size_t>(Width(r)) * static_cast<std::size_t>(Height(r));
}

// The frame of a window with this interior and these options.
Rect FrameOf(const Rect& interior, std::uint32_t options) {
  if (!(options & kWinFramed)) return interior;
  return Rect{interior.x1 - 1, interior.y1 - 1, interior.x2 + 1, interior.y2 + 1};
}

// Whether a window with this interior and frame has a place on the screen.
bool FitsOn(const Screen& screen, const Rect& interior, const Rect& frame) {
  // The interior lies within the frame, so only the frame is held against the grid's edges. A
  // framed interior starting at column 1 has its frame at column 0 and is turned down. A shadow
  // plays no part here; AddShadow cuts it at the edge instead.
  return interior.x1 <= interior.x2 && interior.y1 <= interior.y2 && frame.x1 >= 1 &&
         frame.y1 >= 1 && frame.x2 <= screen.Columns() && frame.y2 <= screen.Rows();
}

}  // namespace

// ---- Opening and set-up ----

TextWindow::~TextWindow() {
  if (screen_ != nullptr) screen_->Discharge(*this);
}

dos::InitResult TextWindow::OpenWindow(Screen& screen, int x1, int y1, int x2, int y2,
                                       term::Palette palette, std::uint32_t options) {
  // Disposal comes before the checks, so a failed reopening leaves the window closed, not as it
  // was.
  if (IsOpen()) DisposeWindow();
  const Rect interior{x1, y1, x2, y2};
  const Rect frame = FrameOf(interior, options);
  if (!FitsOn(screen, interior, frame)) return dos::InitResult::Failed(dos::kStatusOffScreen);
  const bool keep = (options & kWinKeepContents) != 0;
  // screen_ is still null here, so on failure Forget gives the buffers back without trying to
  // leave a list the window never joined.
  if (!screen.Allocate(under_frame_, CellCount(frame)) ||
      (keep && !screen.Allocate(contents_, CellCount(interior)))) {
    Forget();
    return dos::InitResult::Failed(dos::kStatusNoMemory);
  }
  screen_ = &screen;
  interior_ = interior;
  palette_ = palette;
  options_ = options;
  frame_chars_ = kDefaultFrameChars;
  screen.Enlist(*this);
  return dos::InitResult::Done();
}

dos::InitResult TextWindow::MoveWindow(int x1, int y1, int x2, int y2) {
  // The saved cells of a shown window and the shadow's positions belong to the old place, so
  // neither can be carried along.
  if (!IsOpen() || shown_ || !shadow_.empty()) return dos::InitResult::Refused();
  const Rect interior{x1, y1, x2, y2};
  const Rect frame = FrameOf(interior, options_);
  if (!FitsOn(*screen_, interior, frame)) return dos::InitResult::Failed(dos::kStatusOffScreen);
  // The new buffers are built aside and replace the members only once both are granted; a failure
  // thus leaves the old place usable.
  std::vector<term::Cell> under;
  std::vector<term::Cell> contents;
  const bool keep = (options_ & kWinKeepContents) != 0;
  if (!screen_->Allocate(under, CellCount(frame)) ||
      (keep && !screen_->Allocate(contents, CellCount(interior)))) {
    return dos::InitResult::Failed(dos::kStatusNoMemory);
  }
  under_frame_ = std::move(under);
  contents_ = std::move(contents);
  // The new buffer holds nothing from the old interior, so the next draw must not take it for
  // saved contents.
  contents_saved_ = false;
  interior_ = interior;
  return dos::InitResult::Done();
}

bool TextWindow::OnEvent(const term::Event&) {
  return false;
}

void TextWindow::AfterBroadcast(const term::Event&) {}

void TextWindow::ScreenGone() {
  // Cleared first, so that Forget does not call back into the screen.
  screen_ = nullptr;
  Forget();
}

// Takes effect at the next draw. OpenWindow sets the default characters again, so call this after
// opening.
void TextWindow::SetFrameChars(const FrameChars& chars) {
  frame_chars_ = chars;
}

dos::InitResult TextWindow::AddShadow(int position, int style) {
  // One shadow form exists: below and to the right, two columns wide. It is placed while the
  // window is hidden, so that the first draw saves the cells under it.
  if (!IsOpen() || shown_ || position != 0 || style != 0) return dos::InitResult::Refused();
  const Rect f = FrameRect();
  std::vector<Position> cells;
  auto add = [&](int x, int y) {
    if (screen_->Grid().Contains(x, y)) cells.push_back({x, y});
  };
  // Counting first lets Allocate grant the exact size. A frame over columns 10-20 and rows 5-8
  // gives 2 x 3 cells on the right and 11 below, 17 in all, less those off the grid. The two
  // strips share no cell.
  std::size_t count = 0;
  auto count_cell = [&](int x, int y) { count += screen_->Grid().Contains(x, y) ? 1 : 0; };
  const Rect right{f.x2 + 1, f.y1 + 1, f.x2 + 2, f.y2};
  const Rect bottom{f.x1 + 2, f.y2 + 1, f.x2 + 2, f.y2 + 1};
  ForEachCell(right, count_cell);
  ForEachCell(bottom, count_cell);
  // The former shadow goes before the new one is granted, so running out of memory leaves the
  // window with none.
  ReleaseStorage(shadow_);
  ReleaseStorage(under_shadow_);
  if (!screen_->Allocate(cells, count) || !screen_->Allocate(under_shadow_, count)) {
    ReleaseStorage(under_shadow_);
    return dos::InitResult::Failed(dos::kStatusNoMemory);
  }
  cells.clear();  // keeps the capacity taken above
  ForEachCell(right, add);
  ForEachCell(bottom, add);
  shadow_ = std::move(cells);
  return dos::InitResult::Done();
}

dos::InitResult TextWindow::AddHeader(std::string_view text, int position, std::uint8_t color_attr,
                                      std::uint8_t mono_attr) {
  if (!IsOpen() || !(options_ & kWinFramed)) return dos::InitResult::Refused();
  if (position != kHeaderTopCentre && position != kHeaderBottomCentre) {
    return dos::InitResult::Refused();
  }
  text = text.substr(0, kMaxText);
  Header header{{}, position, color_attr, mono_attr};
  // The text is allocated before the list grows, so a failure in either step adds no half-made
  // header.
  if (!screen_->Allocate(header.text, text.size()) ||
      !screen_->Allocate(headers_, headers_.size() + 1)) {
    return dos::InitResult::Failed(dos::kStatusNoMemory);
  }
  std::copy(text.begin(), text.end(), header.text.begin());
  headers_.back() = std::move(header);
  if (shown_) PaintHeader(headers_.back());
  return dos::InitResult::Done();
}

// ---- Drawing and erasing ----

void TextWindow::DrawWindow() {
  if (!IsOpen() || shown_) return;
  Screen& screen = *screen_;
  // Must come before any painting, or the window would save its own cells as the background.
  SaveUnder();
  below_ = screen.Current();
  if (below_ == nullptr) {
    console_cursor_ = screen.Cursor();
    console_attr_ = screen.TextAttr();
  }

  term::CellGrid& grid = screen.Grid();
  // Saved contents win over clearing. With both options set, as in kDefaultWindowOptions, the
  // first draw blanks the interior and later ones bring back what the last erase kept. With
  // neither branch taken, the cells underneath show through.
  if ((options_ & kWinKeepContents) && contents_saved_) {
    auto saved = contents_.begin();
    ForEachCell(interior_, [&](int x, int y) { grid.At(x, y) = *saved++; });
  } else if (options_ & kWinClearOnDraw) {
    const term::Cell blank{' ', ResolvePair(term::PairRole::Interior)};
    ForEachCell(interior_, [&](int x, int y) { grid.At(x, y) = blank; });
  }
  if (options_ & kWinFramed) {
    PaintFrame();
    for (const Header& header : headers_) PaintHeader(header);
  }
  const std::uint8_t shadow_attr = ResolvePair(term::PairRole::Shadow);
  for (const Position& p : shadow_) grid.At(p.x, p.y).Paint(shadow_attr);

  screen.SetCurrent(this);
  shown_ = true;
}

void TextWindow::EraseWindow() {
  if (!shown_) return;
  // The interior has to be copied out before RestoreUnder overwrites it.
  if (options_ & kWinKeepContents) {
    auto saved = contents_.begin();
    ForEachCell(interior_, [&](int x, int y) { *saved++ = screen_->Grid().At(x, y); });
    contents_saved_ = true;
  }
  RestoreUnder();
  shown_ = false;
  Unlink();
}

void TextWindow::DisposeWindow() {
  if (!IsOpen()) return;
  // Erasing needs the screen and the saved cells, which Forget drops.
  EraseWindow();
  Forget();
}

// ---- Writing ----

void TextWindow::WriteInWindow(std::string_view text, int row, int column, std::uint8_t attr) {
  if (!shown_ || row < 1 || row > Height(interior_)) return;
  term::CellGrid& grid = screen_->Grid();
  const int width = Width(interior_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The column may start left of the interior: "ABCDE" at column -1 in a width of 3 skips A and
    // B and writes C, D and E at columns 1 to 3.
    const long col = column + static_cast<long>(i);
    if (col < 1) continue;
    if (col > width) break;
    grid.At(interior_.x1 + static_cast<int>(col) - 1, interior_.y1 + row - 1) =
        term::Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

// ---- Colours and geometry ----

std::uint8_t TextWindow::ResolvePair(std::uint8_t color_attr, std::uint8_t mono_attr) const {
  // A closed window has no screen to ask and gives the colour byte.
  return screen_ != nullptr && screen_->Mono() ? mono_attr : color_attr;
}

std::uint8_t TextWindow::ResolvePair(int pair) const {
  const term::ColorPair attrs = palette_.Pair(pair);
  return ResolvePair(attrs.color, attrs.mono);
}

std::uint8_t TextWindow::ResolvePair(term::PairRole role) const {
  return ResolvePair(static_cast<int>(role));
}

Rect TextWindow::FrameRect() const {
  return FrameOf(interior_, options_);
}

// ---- Inner working ----

void TextWindow::Forget() {
  // Returns the object to its closed state so that it can be opened again. It puts no cells back;
  // a shown window has to be erased first.
  if (screen_ != nullptr) screen_->Discharge(*this);
  screen_ = nullptr;
  interior_ = {};
  palette_ = {};
  options_ = 0;
  frame_chars_ = kDefaultFrameChars;
  shown_ = false;
  contents_saved_ = false;
  below_ = nullptr;
  ReleaseStorage(headers_);
  ReleaseStorage(shadow_);
  ReleaseStorage(under_frame_);
  ReleaseStorage(under_shadow_);
  ReleaseStorage(contents_);
}

void TextWindow::PaintFrame() {
  const Rect f = FrameRect();
  const std::uint8_t attr = ResolvePair(term::PairRole::Frame);
  term::CellGrid& grid = screen_->Grid();
  auto put = [&](int x, int y, std::uint8_t ch) {
    // With 0xFF the cell keeps what the interior's painting or the background left there.
    if (ch != 0xFF) grid.At(x, y) = term::Cell{ch, attr};
  };
  // The names follow the array's order, in which the lower-left corner comes before the
  // upper-right.
  const auto [ul, ll, ur, lr, top, bottom, left, right] = frame_chars_;
  for (int x = f.x1 + 1; x < f.x2; ++x) {
    put(x, f.y1, top);
    put(x, f.y2, bottom);
  }
  for (int y = f.y1 + 1; y < f.y2; ++y) {
    put(f.x1, y, left);
    put(f.x2, y, right);
  }
  put(f.x1, f.y1, ul);
  put(f.x1, f.y2, ll);
  put(f.x2, f.y1, ur);
  put(f.x2, f.y2, lr);
}

void TextWindow::PaintHeader(const Header& header) {
  const Rect f = FrameRect();
  const int y = header.position == kHeaderTopCentre ? f.y1 : f.y2;
  const int width = Width(interior_);
  const int length = static_cast<int>(header.text.size());
  // Centres on the interior's width: 5 characters in 20 columns start at (20 - 5) / 2 + 1 = 8. A
  // text wider than the interior would start below 1, so it is held at 1 and the loop cuts its
  // end.
  const int start = std::max(1, (width - length) / 2 + 1);
  const std::uint8_t attr = ResolvePair(header.color_attr, header.mono_attr);
  term::CellGrid& grid = screen_->Grid();
  for (int i = 0; i < length && start + i <= width; ++i)
    grid.At(interior_.x1 + start + i - 1, y) =
        term::Cell{static_cast<std::uint8_t>(header.text[static_cast<std::size_t>(i)]), attr};
}

void TextWindow::SaveUnder() {
  const term::CellGrid& grid = screen_->Grid();
  // OpenWindow or MoveWindow sized this buffer for the same rectangle, so the unchecked iterator
  // stays within it.
  auto saved = under_frame_.begin();
  ForEachCell(FrameRect(), [&](int x, int y) { *saved++ = grid.At(x, y); });
  for (std::size_t i = 0; i < shadow_.size(); ++i)
    under_shadow_[i] = grid.At(shadow_[i].x, shadow_[i].y);
}

void TextWindow::RestoreUnder() {
  term::CellGrid& grid = screen_->Grid();
  auto saved = under_frame_.begin();
  ForEachCell(FrameRect(), [&](int x, int y) { grid.At(x, y) = *saved++; });
  for (std::size_t i = 0; i < shadow_.size(); ++i)
    grid.At(shadow_[i].x, shadow_[i].y) = under_shadow_[i];
}

void TextWindow::Unlink() {
  Screen& screen = *screen_;
  if (screen.Current() == this) {
    screen.SetCurrent(below_);
    if (below_ == nullptr) {
      // The last window is gone: the console gets back the state it had before the first.
      screen.SetCursor(console_cursor_);
      screen.SetTextAttr(console_attr_);
      screen.Release();
    }
  } else {
    // Erased out of order: the window drawn over this one now lies on the one below it, and
    // takes over the console state if this window held it.
    for (TextWindow* w = screen.Current(); w != nullptr; w = w->below_) {
      // With A, B and C drawn in that order, erasing B finds C here and links it to A. Erasing A
      // instead finds B, which becomes the bottom window and inherits the console state.
      if (w->below_ != this) continue;
      w->below_ = below_;
      if (below_ == nullptr) {
        w->console_cursor_ = console_cursor_;
        w->console_attr_ = console_attr_;
      }
      break;
    }
  }
  below_ = nullptr;
}

}  // namespace textui
