#include <functional>

#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/edit_step.h"
#include "host/console.h"
#include "host/signals.h"
#include "host/target_opener.h"
#include "host/terminal_tty.h"

int main(int argc, char** argv) {
  host::InstallRunSignalHandlers();
  const driver::Request request = driver::ParseCommandLine(argc, argv);
  // Only the window needs the terminal, the runs that options ask for leave it alone. From
  // the start, keys typed before the screen shows keep their identity: an Enter typed during
  // a long search stays Enter and nothing typed is echoed over the screen to come.
  const bool edits = request.kind == driver::Request::Kind::Edit;
  driver::TerminalEditStep edit(edits ? host::Tty::OpenKeepingTypedKeys() : nullptr);
  host::ConsoleLines lines;
  host::StandardOutputLines data;
  host::PosixTargetOpener files;
  driver::Driver run({lines, data, HUEPATCH_VERSION}, files, std::ref(edit));
  return run.Run(request);
}
