#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/init_result.h"
#include "term/cells.h"
#include "term/event.h"
#include "term/palette.h"
#include "textui/screen.h"

namespace textui {

inline constexpr std::uint32_t kWinFramed = 0x1;
inline constexpr std::uint32_t kWinClearOnDraw = 0x2;
inline constexpr std::uint32_t kWinKeepContents = 0x4;
inline constexpr std::uint32_t kDefaultWindowOptions = 0x506;

// Upper-left, lower-left, upper-right, lower-right corner, top, bottom, left, right line;
// 0xFF draws nothing.
using FrameChars = std::array<std::uint8_t, 8>;
inline constexpr FrameChars kDefaultFrameChars{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3};

// Header positions on the frame.
inline constexpr int kHeaderTopCentre = 3;
inline constexpr int kHeaderBottomCentre = 6;

struct Rect {
  int x1, y1, x2, y2;  // inclusive, 1-based screen columns and rows
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A framed text window over the Screen's cell grid, with save-under. Texts are CP437 bytes.
class TextWindow {
 public:
  TextWindow() = default;
  virtual ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  // A hidden window; the palette's bytes must outlive it. Fails with 8100 when its frame
  // leaves the screen, 8 when memory runs out.
  dos::InitResult OpenWindow(Screen& screen, int x1, int y1, int x2, int y2, term::Palette palette,
                             std::uint32_t options);
  void SetFrameChars(const FrameChars& chars);
  // Places a hidden window elsewhere (a window that lays itself out on a resize). Fails as
  // OpenWindow does, and is refused for a shown window or one with a shadow; on failure the
  // window stays where it was.
  dos::InitResult MoveWindow(int x1, int y1, int x2, int y2);
  // Fail with 8 when memory runs out; refuse a form that does not exist.
  virtual dos::InitResult AddShadow(int position, int style);
  virtual dos::InitResult AddHeader(std::string_view text, int position, std::uint8_t color_attr,
                                    std::uint8_t mono_attr);
  void DrawWindow();
  // Writes text at a 1-based interior row and column in attr, cut at the interior's edges;
  // it reaches the grid only while the window is shown.
  void WriteInWindow(std::string_view text, int row, int column, std::uint8_t attr);
  void EraseWindow();
  virtual void DisposeWindow();

  // The colour or the mono byte, by the screen's mode.
  std::uint8_t ResolvePair(std::uint8_t color_attr, std::uint8_t mono_attr) const;
  std::uint8_t ResolvePair(int pair) const;
  std::uint8_t ResolvePair(term::PairRole role) const;

  // An event the screen hands to its windows (see Screen); true when this window took it.
  // By default a window takes nothing.
  virtual bool OnEvent(const term::Event& event);
  // After every open window has heard a resize, a resume or the keyboard's news: a window
  // that stands over others, and so took itself off as it heard the event, comes back here
  // on top of what they laid out. By default nothing.
  virtual void AfterBroadcast(const term::Event& event);

  Rect Interior() const { return interior_; }
  Rect FrameRect() const;
  bool IsShown() const { return shown_; }
  bool IsOpen() const { return screen_ != nullptr; }
  Screen& GetScreen() const { return *screen_; }
  // The shown window drawn before this one (null for the bottom one, or when hidden).
  TextWindow* Below() const { return below_; }

  // The Screen's list of open windows runs through these.
  TextWindow* NextOpen() const { return next_open_; }
  TextWindow** NextOpenLink() { return &next_open_; }
  void SetNextOpen(TextWindow* next) { next_open_ = next; }
  // The screen is going: the window forgets it without touching its grid.
  void ScreenGone();

 private:
  struct Header {
    std::string text;
    int position;
    std::uint8_t color_attr;
    std::uint8_t mono_attr;
  };
  struct Position {
    int x, y;
  };

  void Forget();
  void PaintFrame();
  void PaintHeader(const Header& header);
  void SaveUnder();
  void RestoreUnder();
  void Unlink();

  Screen* screen_ = nullptr;
  Rect interior_{};
  term::Palette palette_;
  std::uint32_t options_ = 0;
  FrameChars frame_chars_ = kDefaultFrameChars;
  bool shown_ = false;
  bool contents_saved_ = false;
  std::vector<Header> headers_;
  std::vector<Position> shadow_;
  std::vector<term::Cell> under_frame_;   // FrameRect, row by row
  std::vector<term::Cell> under_shadow_;  // same order as shadow_
  std::vector<term::Cell> contents_;      // interior kept between draws (kWinKeepContents)
  // The stack of shown windows runs through these links; the bottom one keeps the console
  // state of the moment before it was drawn.
  TextWindow* below_ = nullptr;
  TextWindow* next_open_ = nullptr;
  term::CursorState console_cursor_{};
  std::uint8_t console_attr_ = 0x07;
};

}  // namespace textui
