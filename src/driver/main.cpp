#include <functional>

#include "driver/driver.h"
#include "driver/edit_step.h"
#include "host/console.h"
#include "host/signals.h"
#include "host/target_opener.h"
#include "host/terminal_tty.h"

int main(int argc, char** argv) {
  host::InstallRunSignalHandlers();
  // From the start, keys typed before the screen shows keep their identity: an Enter typed
  // during a long search stays Enter and nothing typed is echoed over the screen to come.
  driver::TerminalEditStep edit(host::Tty::OpenKeepingTypedKeys());
  host::ConsoleLines lines;
  host::PosixTargetOpener files;
  driver::Driver run(lines, files, std::ref(edit));
  return run.Main(argc, argv);
}
