#include "driver/edit_step.h"

#include "driver/messages.h"
#include "host/terminal.h"
#include "screens/colors_screen.h"
#include "textui/screen.h"

namespace driver {
namespace {

// The attribute chart's frame needs 51 columns and 22 rows.
constexpr int kMinColumns = 51, kMinRows = 22;

}  // namespace

TerminalEditStep::TerminalEditStep(std::unique_ptr<host::Tty> tty) : tty_(std::move(tty)) {}
TerminalEditStep::~TerminalEditStep() = default;

EditResult TerminalEditStep::operator()(std::string_view target_name, colors::ColorsBlock& buffer) {
  host::TerminalOpenResult opened = host::Terminal::Open(std::move(tty_));
  if (!opened.terminal) return {EditResult::Kind::EndRun, opened.message, 1};
  terminal_ = std::move(opened.terminal);
  if (terminal_->Columns() < kMinColumns || terminal_->Rows() < kMinRows) {
    return {EditResult::Kind::EndRun, std::string(messages::kScreenTooSmall), 1};
  }
  textui::Screen screen(*terminal_, *terminal_);
  screens::ColorsEditor editor;
  if (const std::uint16_t status = editor.BuildColorsScreen(screen, target_name, buffer)) {
    return {EditResult::Kind::EndRun, messages::EntryScreenFailed(status), 1};
  }
  if (!editor.ShowAttributeChart(screen)) return {EditResult::Kind::EndRun, {}, 0};
  const bool accepted = editor.RunColorsScreen();
  return {accepted ? EditResult::Kind::Accepted : EditResult::Kind::Left, {}, 0};
}

}  // namespace driver
