#include "screens/colors_screen.h"

#include <array>
#include <optional>
#include <string>

#include "dos/bare_name.h"
#include "dos/dos_text.h"
#include "screens/attribute_chart.h"
#include "screens/field_help.h"

namespace screens {
namespace {

constexpr std::uint32_t kScreenOptions = 0x0B;
constexpr textui::FrameChars kSingleLine{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3};
constexpr std::uint8_t kTopHeaderColor = 0x1E, kTopHeaderMono = 0x70;
constexpr std::uint8_t kBottomHeaderColor = 0x1B, kBottomHeaderMono = 0x70;
constexpr std::uint8_t kLabelColor = 0x1B, kLabelMono = 0x0F;
constexpr std::string_view kBottomHeader = "<^Enter>Accepts, <ESC>Exits";

// One row of the screen: a pair's colour byte under " Color", its mono byte under "Mono".
struct FieldRow {
  int row;
  std::size_t pair;
  std::string_view label;
};
constexpr int kColorColumn = 20, kMonoColumn = 25, kPromptColumn = 2;
constexpr int kFirstFieldRow = 2;  // under " Color" and "Mono"

// A row for each edited pair, in its order, and a blank row between the screen's own parts
// and its windows'.
constexpr std::array<FieldRow, colors::kEditedPairs.size()> FieldRows() {
  std::array<FieldRow, colors::kEditedPairs.size()> rows{};
  int row = kFirstFieldRow;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const colors::EditedPair& edited = colors::kEditedPairs[i];
    if (i > 0 &&
        colors::InWindow(edited.part) != colors::InWindow(colors::kEditedPairs[i - 1].part))
      ++row;
    rows[i] = {row++, edited.pair, edited.label};
  }
  return rows;
}

constexpr bool LabelsFitBeforeTheirBytes() {
  for (const colors::EditedPair& edited : colors::kEditedPairs)
    if (kPromptColumn + static_cast<int>(edited.label.size()) >= kColorColumn) return false;
  return true;
}
static_assert(LabelsFitBeforeTheirBytes(),
              "a label reaches its colour byte: shorten it, or move kColorColumn and kMonoColumn "
              "(and the \" Color\" and \"Mono\" headings) right");

// The interior ends with the last row of fields.
constexpr int kLeft = 5, kTop = 5, kRight = 31, kBottom = kTop + FieldRows().back().row - 1;

}  // namespace

void ErrorBeep(textui::Screen& screen, std::uint8_t, std::uint16_t&, std::string_view) {
  screen.SoundBell();
}

std::uint16_t ColorsEditor::BuildColorsScreen(textui::Screen& screen, std::string_view target_name,
                                              colors::ColorsBlock& buffer) {
  textui::EntryScreen& s = colors_screen_;
  const dos::InitResult opened =
      s.OpenEntryScreen(screen, kLeft, kTop, kRight, kBottom,
                        term::Palette(colors::OwnColorsBlock()), kScreenOptions);
  if (!opened) return opened.Status();
  s.SetFrameChars(kSingleLine);
  s.AddShadow(0, 0);
  s.AddHeader(" Set " + dos::Utf8ToCp437(dos::BareName(target_name)) + " Colors ",
              textui::kHeaderTopCentre, kTopHeaderColor, kTopHeaderMono);
  s.AddHeader(kBottomHeader, textui::kHeaderBottomCentre, kBottomHeaderColor, kBottomHeaderMono);
  s.SetWrapMode(textui::WrapMode::WrapAround);
  s.SetErrorProc([&screen](std::uint8_t unit, std::uint16_t& code, std::string_view message) {
    ErrorBeep(screen, unit, code, message);
  });
  s.AddTextField(" Color", 1, 17, kLabelColor, kLabelMono);
  s.AddTextField("Mono", 1, 24, kLabelColor, kLabelMono);
  s.SetPadChar('_');
  constexpr auto kRows = FieldRows();
  for (std::size_t part = 0; part < kRows.size(); ++part) {
    const FieldRow& row = kRows[part];
    s.AddByteField(row.label, row.row, kPromptColumn, "KK", row.row, kColorColumn,
                   HelpNumberOf({part, false}), 0, 255, buffer[2 * row.pair]);
    s.AddByteField("", row.row, kMonoColumn, "KK", row.row, kMonoColumn, HelpNumberOf({part, true}),
                   0, 255, buffer[2 * row.pair + 1]);
  }
  // F1: help for the field, with its value as the preview shows it (typed, or the byte).
  s.SetHelpProc([this, &screen, &buffer](std::uint16_t help_number) -> std::optional<term::Event> {
    const std::optional<HelpTopic> topic = TopicOf(help_number);
    if (!topic) return std::nullopt;
    const colors::ColorsView shown = preview_.IsOpen() ? preview_.Shown() : buffer;
    return help_.Show(screen, FieldHelp(*topic, shown));
  });
  // The preview shows what each field's text stands for, before its byte changes.
  preview_.Open(screen, buffer);
  hint_.Open(screen);
  s.SetTextHook([this, &buffer](std::size_t field, const textui::FieldText& text) {
    preview_.Follow(static_cast<std::size_t>(colors_screen_.Field(field).Byte() - buffer.data()),
                    text);
  });
  return s.ScreenStatus();
}

dos::InitResult ColorsEditor::ShowAttributeChart(textui::Screen& screen) {
  const dos::InitResult shown = screens::ShowAttributeChart(attribute_chart_, screen);
  // A click on one of the chart's cells puts its attribute into the current field.
  colors_screen_.SetPickHook([this](int x, int y) -> std::optional<std::uint8_t> {
    if (!attribute_chart_.IsShown()) return std::nullopt;
    return ChartAttributeAt(x, y);
  });
  return shown;
}

bool ColorsEditor::RunColorsScreen() {
  // The preview lays itself out again at every resize.
  preview_.FitDisplay();
  // The key table ends the screen only with CmdAccept or CmdQuit, and CmdError is not
  // accepted either: one run of the screen decides. Disposing of a window erases it.
  const bool accepted = colors_screen_.ProcessScreen() == textui::Command::CmdAccept;
  hint_.Close();
  preview_.Close();
  colors_screen_.DisposeWindow();
  attribute_chart_.DisposeWindow();
  return accepted;
}

}  // namespace screens
