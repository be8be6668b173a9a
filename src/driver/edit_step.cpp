#include "driver/edit_step.h"

#include "driver/messages.h"
#include "host/terminal.h"
#include "screens/colors_screen.h"
#include "textui/screen.h"

namespace driver {
namespace {

// The attribute chart's frame needs 51 columns and 22 rows.
constexpr int kMinColumns = 51, kMinRows = 22;

EditResult EndRun(std::string line) {
  return {EditResult::Kind::EndRun, {std::move(line), {}, kExitError}};
}

}  // namespace

TerminalEditStep::TerminalEditStep(std::unique_ptr<host::Tty> tty) : tty_(std::move(tty)) {}
TerminalEditStep::~TerminalEditStep() = default;

EditResult TerminalEditStep::operator()(std::string_view target_name, colors::ColorsBlock& buffer) {
  host::TerminalOpenResult opened = host::Terminal::Open(std::move(tty_));
  if (!opened.terminal) return EndRun(opened.message);
  terminal_ = std::move(opened.terminal);
  if (terminal_->Columns() < kMinColumns || terminal_->Rows() < kMinRows) {
    return EndRun(std::string(messages::kScreenTooSmall));
  }
  textui::Screen screen(*terminal_, *terminal_);
  screens::ColorsEditor editor;
  if (const std::uint16_t status = editor.BuildColorsScreen(screen, target_name, buffer)) {
    return EndRun(messages::EntryScreenFailed(status));
  }
  // A chart that cannot be opened ends the run without a line.
  if (!editor.ShowAttributeChart(screen)) return {EditResult::Kind::EndRun, {}};
  const bool accepted = editor.RunColorsScreen();
  return {accepted ? EditResult::Kind::Accepted : EditResult::Kind::NotAccepted, {}};
}

}  // namespace driver
