#pragma once
#include <optional>

#include "screens/field_help.h"
#include "term/event.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace screens {

// The window F1 opens over the colors screen and the chart: a page of help in a frame, in
// the program's own colours, which fits the smallest screen (51x22). Any key, a mouse
// press or a paste closes it and does nothing else; the end of the input and a break close it
// too, and go on to the screen. A resize, a resume or the keyboard's news leave it on top.
class HelpWindow final : public textui::TextWindow {
 public:
  // The frame: the chart's columns, from row 2 down as far as the page needs.
  static constexpr int kLeft = 2, kRight = kLeft + kHelpWidth - 1, kTop = 3;

  // Shows page until the user is done, then takes it down: gives back an event the screen is
  // to read as its own. Shows nothing where the window cannot be opened (no memory).
  std::optional<term::Event> Show(textui::Screen& screen, const HelpPage& page);

  // A broadcast takes it off the screen while the windows under it lay themselves out; it
  // comes back on top afterwards.
  bool OnEvent(const term::Event& event) override;
  void AfterBroadcast(const term::Event& event) override;

 private:
  void Paint();

  const HelpPage* page_ = nullptr;
  bool stepped_aside_ = false;
};

}  // namespace screens
