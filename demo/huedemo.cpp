// HUEDEMO: a small program that carries its own configuration area, so that HUEPATCH has
// a target to recolour. It paints its sample screen in the colours stored in its own file
// and waits for a key.
#include <cstdio>
#include <string>

#include "demo/demo_area.h"
#include "demo/sample_screen.h"
#include "host/terminal/terminal.h"
#include "textui/screen.h"

namespace {

int Fail(const std::string& line) {
  std::fprintf(stderr, "huedemo: %s\n", line.c_str());
  return 1;
}

}  // namespace

int main() {
  host::TerminalOpenResult opened = host::Terminal::Open();
  if (!opened.terminal) return Fail(opened.message);
  host::Terminal& terminal = *opened.terminal;
  textui::Screen screen(terminal, terminal);
  if (!demo::ShowUntilKey(screen, demo::DemoColorsBlock())) return Fail(demo::TooSmallMessage());
  return 0;
}
