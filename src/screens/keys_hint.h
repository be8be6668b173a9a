#pragma once
#include <string_view>

#include "term/event.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace screens {

// Where the terminal may send Ctrl+Enter as Enter (tmux without extended-keys, GNU screen),
// one line says how to accept all the same; where it answers none of the queries, the line
// says that no key accepts (until it answers). An
// unframed window in the terminal's own colours, hidden until the terminal's answers say
// that Ctrl+Enter may not come apart from Enter; it stands where it covers no window: in the
// row under the chart's shadow where the display has one, else in the rows above the entry
// screen, and lays itself out again on a resize.
class KeysHint final : public textui::TextWindow {
 public:
  // True either way: where Ctrl+Enter comes apart it accepts, and ^J always does.
  static constexpr std::string_view kText = "If Ctrl+Enter moves on, Ctrl+J accepts";
  // Where the terminal has answered nothing: no key accepts until it does, since nothing says
  // that it has shown the screen.
  static constexpr std::string_view kSilentText = "The terminal does not answer: no key accepts";
  static constexpr int kColumn = 2;
  static constexpr int kBelowChartRow = 24;  // the chart's frame ends in row 22, its shadow 23
  static constexpr int kAboveScreenRow = 2;  // the entry screen's frame begins in row 4

  // Hidden, until the terminal has answered.
  bool Open(textui::Screen& screen);
  // Takes it down and disposes of it.
  void Close();

  // The terminal's answers show or hide it; a resize places it again.
  bool OnEvent(const term::Event& event) override;

 private:
  void Place();

  bool wanted_ = false;
  std::string_view text_ = kText;
};

}  // namespace screens
