#pragma once
#include <cstdint>
#include <string>

#include "colors/config_area.h"
#include "screens/mock_up.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace demo {

// The sample window's frame is 42 cells wide and 11 high; the status line takes a row of
// its own below it.
inline constexpr int kMinColumns = 42;
inline constexpr int kMinRows = 13;

// The screen of a program that keeps its colours in its own configuration area: main
// screen text, a status line, and a framed window with text, a highlighted line and its
// border, each painted in the pair that HUEPATCH edits under that name, and each showing
// the values it is painted with. Nothing else on it has a colour of its own, so every value
// changed in HUEPATCH shows. It is painted by the mock-up that HUEPATCH's preview paints too.
class SampleScreen {
 public:
  // colors: the program's own colors block, which must outlive the screen.
  SampleScreen(textui::Screen& screen, colors::ColorsView colors);
  SampleScreen(const SampleScreen&) = delete;
  SampleScreen& operator=(const SampleScreen&) = delete;

  // Draws the whole screen; false, with nothing drawn, when it does not fit.
  bool Show();
  // Takes the screen down again, which gives the display back.
  void Close();

 private:
  screens::MockUp Layout() const;

  textui::Screen& screen_;
  colors::ColorsView colors_;
  // The whole screen, under which the display's own cells are kept.
  textui::TextWindow main_;
};

// Shows the sample screen until a key arrives, then gives the display back. False when the
// screen is too small (nothing is drawn then).
bool ShowUntilKey(textui::Screen& screen, colors::ColorsView colors);

// The line for a screen that is too small.
std::string TooSmallMessage();

}  // namespace demo
