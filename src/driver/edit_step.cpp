#include "driver/edit_step.h"

#include "dos/init_result.h"
#include "driver/messages.h"
#include "screens/colors_screen.h"
#include "textui/screen.h"

namespace driver {
namespace {

EditResult EndRun(std::string line) {
  return {EditResult::Kind::EndRun, {std::move(line), {}, kExitError}};
}

}  // namespace

EditResult TerminalEditStep::operator()(std::string_view target_name, colors::ColorsBlock& buffer) {
  const EditTerminal terminal = open_();
  if (terminal.display == nullptr || terminal.events == nullptr) return EndRun(terminal.message);
  textui::Screen screen(*terminal.display, *terminal.events);
  screens::ColorsEditor editor;
  // The entry screen is built first, so a terminal too small for it (32x12) fails there.
  if (const std::uint16_t status = editor.BuildColorsScreen(screen, target_name, buffer)) {
    return EndRun(messages::EntryScreenFailed(status));
  }
  // A chart that does not fit (51x22) says so with exit code 1, where the DOS tool ended
  // silently; one that cannot be opened for want of memory still ends without a line.
  if (const dos::InitResult chart = editor.ShowAttributeChart(screen); !chart) {
    if (chart.Status() == dos::kStatusOffScreen) {
      return EndRun(std::string(messages::kScreenTooSmall));
    }
    return {EditResult::Kind::EndRun, {}};
  }
  const bool accepted = editor.RunColorsScreen();
  return {accepted ? EditResult::Kind::Accepted : EditResult::Kind::NotAccepted, {}};
}

}  // namespace driver
