#pragma once
#include <cstdint>
#include <string_view>

#include "colors/config_area.h"
#include "screens/colors_preview.h"
#include "screens/help_window.h"
#include "screens/keys_hint.h"
#include "textui/entry_screen.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace screens {

// The colors screen's error procedure: the bell, nothing shown, nothing changed.
void ErrorBeep(textui::Screen& screen, std::uint8_t unit, std::uint16_t& code,
               std::string_view message);

// The colors editor's two windows, built once and alive for the whole run: the entry screen
// over ten bytes of the ColorsBuffer, and the attribute chart below it; and beside them, on
// a wide enough display, the preview of what is typed; and where the terminal may not tell
// Ctrl+Enter from Enter, the hint that Ctrl+J accepts; and over them all, while F1 asks for
// it, help for the current field.
class ColorsEditor {
 public:
  // Builds the entry screen without drawing it; 0, or the status that stopped the build.
  std::uint16_t BuildColorsScreen(textui::Screen& screen, std::string_view target_name,
                                  colors::ColorsBlock& buffer);
  // Shows the chart; fails when it cannot be opened.
  dos::InitResult ShowAttributeChart(textui::Screen& screen);
  // Runs the entry screen until it ends, with the preview following the display's size,
  // then takes the preview down and erases and disposes both windows, the entry screen
  // first. True when the user accepted.
  bool RunColorsScreen();

  textui::EntryScreen& ColorsScreen() { return colors_screen_; }
  textui::TextWindow& AttributeChart() { return attribute_chart_; }
  ColorsPreview& Preview() { return preview_; }

 private:
  textui::EntryScreen colors_screen_;
  textui::TextWindow attribute_chart_;
  ColorsPreview preview_;
  KeysHint hint_;
  HelpWindow help_;
};

}  // namespace screens
