#include <functional>

#include "driver/driver.h"
#include "driver/edit_step.h"
#include "host/break_flag.h"
#include "host/console.h"
#include "host/terminal_modes.h"

int main(int argc, char** argv) {
  host::InstallBreakHandler();
  host::InstallEndSignalHandlers();
  host::ConsoleLines lines;
  driver::TerminalEditStep edit;
  driver::Driver run(lines, std::ref(edit));
  return run.Main(argc, argv);
}
