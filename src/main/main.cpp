// The composition root: the one place that knows both the driver and the host, and wires
// the system's terminal, files, signals and streams into the run.
#include <functional>
#include <memory>

#include "dos/run_signals.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/edit_step.h"
#include "driver/journal.h"
#include "host/command_line/look_file.h"
#include "host/command_line/option_scan.h"
#include "host/console/console.h"
#include "host/files/target_opener.h"
#include "host/journal/journal_files.h"
#include "host/journal/wall_clock.h"
#include "host/signals/run_signals.h"
#include "host/signals/signals.h"
#include "host/start/inherited.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminal_tty.h"

int main(int argc, char** argv) {
  // First of all: what the run inherited decides neither where it writes nor whether a
  // Ctrl+C or an end comes through.
  const host::StandardStreams streams = host::TakeOverInheritedState();
  host::InstallRunSignalHandlers();
  host::GetoptScanner scanner;
  const driver::Request request = driver::ParseCommandLine(scanner, argc, argv);
  // Only the window needs the terminal, the runs that options ask for leave it alone. From
  // the start, keys typed before the screen shows keep their identity: an Enter typed during
  // a long search stays Enter and nothing typed is echoed over the screen to come.
  const bool edits = request.kind == driver::Request::Kind::Edit;
  std::unique_ptr<host::Tty> tty = edits ? host::Tty::OpenKeepingTypedKeys() : nullptr;
  // Held until the end of the run, so that every end gives the terminal back.
  std::unique_ptr<host::Terminal> terminal;
  driver::TerminalEditStep edit([&]() -> driver::EditTerminal {
    host::TerminalOpenResult opened = host::Terminal::Open(std::move(tty));
    if (!opened.terminal) return {nullptr, nullptr, std::move(opened.message)};
    terminal = std::move(opened.terminal);
    return {terminal.get(), terminal.get(), {}};
  });
  host::ConsoleLines lines([&terminal] { return terminal && terminal->ScreenUp(); });
  host::StandardOutputLines data(streams.output_closed);
  host::PosixTargetOpener files;
  host::PosixLookSource looks(streams.input_closed);
  const host::StatePlaces places = host::StatePlacesFromEnvironment();
  host::PosixJournalStore journal(driver::JournalFolder(places.state_home, places.home));
  host::SystemWallClock clock;
  host::PosixRunSignals signals;
  driver::Driver run({lines, data, HUEPATCH_VERSION}, {files, looks, journal, clock},
                     std::ref(edit), signals);
  return run.Run(request);
}
