#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "colors/config_area.h"
#include "textui/field_text.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace screens {

// What a field's text stands for in the preview: its value once every position holds a
// digit; nothing while it is blank or half typed.
std::optional<std::uint8_t> TypedValue(const textui::FieldText& text);

// A live preview of the edited pairs, right of the attribute chart and its shadow: a
// mock-up of a program's screen in the colour attributes, and below it another in the mono
// attributes as a monochrome display shows them (on a monochrome terminal only that one).
// An unframed window from column 56 to the display's right edge in rows 1 to 22, where the
// display has at least 80 columns; it lays itself out again when the display is resized.
class ColorsPreview final : public textui::TextWindow {
 public:
  static constexpr int kLeft = 56;
  static constexpr int kTop = 1;
  static constexpr int kBottom = 22;
  static constexpr int kMinColumns = 80;

  // Shows the bytes of `block` (the edited one, which must outlive the preview) until a field
  // says otherwise; draws nothing. False when even that cannot be done (no memory).
  bool Open(textui::Screen& screen, colors::ColorsView block);
  // A field's text as it shows, for the block's byte at `index`: a value typed in full shows
  // at once; otherwise the byte itself does.
  void Follow(std::size_t index, const textui::FieldText& text);
  // Draws the preview where the display is wide enough, takes it down where it is not, and
  // lays it out again where its right edge moved.
  void FitDisplay();
  // Takes it down, giving back the cells under it, and disposes of it.
  void Close();

  // A resize lays it out again.
  bool OnEvent(const term::Event& event) override;

  // The bytes it shows.
  const colors::ColorsBlock& Shown() const { return shown_bytes_; }

 private:
  void Draw();
  void Paint();
  int RightEdge() const;

  std::span<const std::uint8_t> block_;
  colors::ColorsBlock shown_bytes_{};
};

}  // namespace screens
