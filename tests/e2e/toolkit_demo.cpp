// A framed window with a header and a shadow over another window, on the real terminal.
// Printable keys are typed into the front window (Ins switches insert and overtype); "!"
// crashes (abort) and "#" leaves through exit(3), for the restore tests; any other key
// erases both windows, and a line follows where the cursor stood.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/console/console.h"
#include "host/signals/signals.h"
#include "host/terminal/terminal.h"
#include "textui/screen.h"
#include "textui/text_window.h"

namespace {

// Pair 0 paints the interior, pair 2 the frame, pair 4 the shadow (colour byte, mono byte).
std::array<std::uint8_t, 62> ColorSet(std::uint8_t interior_color, std::uint8_t interior_mono,
                                      std::uint8_t frame_color, std::uint8_t frame_mono) {
  std::array<std::uint8_t, 62> block{};
  block[0] = interior_color, block[1] = interior_mono;
  block[4] = frame_color, block[5] = frame_mono;
  block[8] = 0x08, block[9] = 0x01;
  return block;
}

const auto kBackColors = ColorSet(0x71, 0x70, 0x71, 0x70);
const auto kFrontColors = ColorSet(0x1E, 0x07, 0x4F, 0x0F);
constexpr textui::FrameChars kSingleLine{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3};

}  // namespace

int main() {
  host::InstallRunSignalHandlers();
  host::ConsoleLines console(nullptr);
  host::TerminalOpenResult opened = host::Terminal::Open();
  if (!opened.terminal) {
    console.WriteLine(opened.message);
    return 1;
  }
  host::Terminal& terminal = *opened.terminal;
  textui::Screen screen(terminal, terminal);

  textui::TextWindow back;
  textui::TextWindow front;
  if (!back.OpenWindow(screen, 3, 3, 66, 20, term::Palette(kBackColors),
                       textui::kDefaultWindowOptions | textui::kWinFramed) ||
      !front.OpenWindow(screen, 20, 8, 60, 16, term::Palette(kFrontColors),
                        textui::kDefaultWindowOptions | textui::kWinFramed)) {
    console.WriteLine("Screen too small for the toolkit demo");
    return 1;
  }
  back.SetFrameChars(kSingleLine);
  back.AddHeader(" Back ", textui::kHeaderTopCentre, 0x74, 0x70);
  front.AddShadow(0, 0);
  front.AddHeader(" Front ", textui::kHeaderTopCentre, 0x5F, 0x70);
  back.DrawWindow();
  back.WriteInWindow(
      "Gr\x81\xE1"
      "e",
      1, 2, 0x71);  // "Grüße" in code page 437
  back.WriteInWindow("under the shadow", 16, 20, 0x71);
  front.DrawWindow();
  front.WriteInWindow("Type keys; Enter ends", 1, 2, 0x1E);

  std::string typed;
  term::CursorShape shape = term::CursorShape::Insert;
  for (;;) {
    screen.SetCursor({21 + static_cast<int>(typed.size()), 10, shape});
    const term::Event event = screen.NextEvent();
    if (event.kind != term::Event::Kind::Key) break;
    const term::Key key = event.key;
    if (key.name == term::KeyName::Ins) {
      shape = shape == term::CursorShape::Insert ? term::CursorShape::Overtype
                                                 : term::CursorShape::Insert;
      continue;
    }
    if (key.name != term::KeyName::Char || key.ch < 0x20 || key.ch > 0x7E) break;
    if (key.ch == '!') std::abort();
    if (key.ch == '#') std::exit(3);
    typed += static_cast<char>(key.ch);
    front.WriteInWindow(typed, 3, 2, 0x1E);
  }
  front.EraseWindow();
  back.EraseWindow();
  console.WriteLine("Toolkit demo done");
  return 0;
}
