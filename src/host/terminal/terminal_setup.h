#pragma once
#include <memory>
#include <string>

#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminfo.h"
#include "term/frame_encoder.h"
#include "term/key_decoder.h"

namespace host {

// What the run learns of the terminal before it draws anything: its size and colours, how
// frames are written to it, the modes the screen switches it into, and the key strings it
// sends. All from TERM's terminfo entry, the locale, NO_COLOR and TMUX.
struct TerminalSetup {
  int columns = 80;
  int rows = 25;
  term::TerminalCaps caps;
  std::string bell = "\a";
  // The screen's own, which leaves the terminal's as it was.
  TerminalMode alternate_screen;
  // enacs, where the frames use the line-drawing set outside UTF-8.
  TerminalMode line_drawing_set;
  // Hidden while frames draw; at the end shown again in the terminal's own shape.
  TerminalMode hidden_cursor;
  // Whether the kitty keyboard protocol and the modifyOtherKeys query are tried. Not in a
  // tmux pane (TMUX set): tmux reads the keys itself, knows neither and logs each as
  // unknown; it takes modifyOtherKeys itself.
  bool key_queries = true;
  std::unique_ptr<TerminfoEntry> terminfo;  // kept while its strings are in use
};

// Reads the setup of the terminal at fd, and gives keys the key strings its description
// names. False, and why in one line, when it cannot be driven (TERM unset, dumb, unknown, a
// hardcopy terminal, no cursor addressing).
bool ReadTerminalSetup(int fd, TerminalSetup& setup, term::KeyDecoder& keys, std::string& why);

// The terminal's size now; false when it does not tell.
bool WindowSize(int fd, int& columns, int& rows);

}  // namespace host
