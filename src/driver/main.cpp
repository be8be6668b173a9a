#include <functional>

#include "driver/driver.h"
#include "driver/edit_step.h"
#include "host/break_flag.h"
#include "host/console.h"
#include "host/target_file.h"
#include "host/terminal_modes.h"
#include "host/terminal_tty.h"

int main(int argc, char** argv) {
  host::InstallBreakHandler();
  host::InstallEndSignalHandlers();
  // From the start, keys typed before the screen shows keep their identity: an Enter typed
  // during a long search stays Enter and nothing typed is echoed over the screen to come.
  driver::TerminalEditStep edit(host::Tty::OpenKeepingTypedKeys());
  host::ConsoleLines lines;
  host::PosixTargetOpener files;
  driver::Driver run(lines, files, std::ref(edit));
  return run.Main(argc, argv);
}
