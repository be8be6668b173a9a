#include "host/terminal/terminal_setup.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "dos/dos_text.h"
#include "term/attribute_colors.h"
#include "term/escape_keys.h"
#include "term/glyphs.h"

namespace host {
namespace {

bool LocaleIsUtf8() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

// The entry for TERM; nothing, and why, when there is none to drive.
std::unique_ptr<TerminfoEntry> LoadEntry(int fd, std::string& why) {
  const char* env_term = std::getenv("TERM");
  const std::string term_name = env_term ? env_term : "";
  if (term_name.empty()) {
    why = "Cannot drive the terminal: TERM is not set";
    return nullptr;
  }
  if (term_name == "dumb") {
    why = "Cannot drive the terminal: TERM=dumb cannot place the cursor";
    return nullptr;
  }
  std::unique_ptr<TerminfoEntry> entry;
  switch (TerminfoEntry::Setup(term_name, fd, entry)) {
    case TerminfoEntry::Load::Ok:
      break;
    case TerminfoEntry::Load::Hardcopy:
      why = "Cannot drive the terminal: TERM=" + dos::Printable(term_name) +
            " is a hardcopy terminal";
      return nullptr;
    case TerminfoEntry::Load::NotFound:
      why = "Cannot drive the terminal: no terminfo entry for TERM=" + dos::Printable(term_name);
      return nullptr;
  }
  if (!entry->String("cup")) {
    why = "Cannot drive the terminal: TERM=" + dos::Printable(term_name) +
          " has no cursor addressing";
    return nullptr;
  }
  return entry;
}

// A one-number capability as a function, or none when the entry lacks it.
std::function<std::string(int)> WithOneNumber(const TerminfoEntry& entry, const char* name) {
  const auto format = entry.String(name);
  if (!format) return {};
  return [format = *format](int number) { return TerminfoEntry::Fill(format, number, 0); };
}

void ReadMoves(const TerminfoEntry& entry, term::TerminalCaps& caps) {
  caps.move = [format = *entry.String("cup")](int row, int column) {
    return TerminfoEntry::Fill(format, row, column);
  };
  caps.move_to_column = WithOneNumber(entry, "hpa");
  caps.move_to_row = WithOneNumber(entry, "vpa");
  caps.move_right = WithOneNumber(entry, "cuf");
  caps.carriage_return = entry.StringOr("cr", "");
  caps.back_one = entry.StringOr("cub1", "");
}

void ReadErasures(const TerminfoEntry& entry, term::TerminalCaps& caps) {
  caps.erase_line = entry.StringOr("el", "");
  caps.erase_cells = WithOneNumber(entry, "ech");
  caps.erase_in_color = entry.Flag("bce");
  // rep prints its character itself (%p1%c); the frames print the glyph, which may take
  // several bytes, and use what follows it, the repeat proper.
  const auto rep = entry.String("rep");
  constexpr std::string_view kCharacter = "%p1%c";
  if (rep && rep->starts_with(kCharacter)) {
    caps.repeat = [tail = rep->substr(kCharacter.size())](int count) {
      return TerminfoEntry::Fill(tail, 0, count);
    };
  }
}

}  // namespace

bool WindowSize(int fd, int& columns, int& rows) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool ReadTerminalSetup(int fd, TerminalSetup& setup, term::KeyDecoder& keys, std::string& why) {
  std::unique_ptr<TerminfoEntry> entry = LoadEntry(fd, why);
  if (!entry) return false;
  const char* no_color = std::getenv("NO_COLOR");
  term::TerminalCaps& caps = setup.caps;
  caps.depth = term::DepthFor(entry->Number("colors"), no_color != nullptr && *no_color != '\0');
  caps.utf8 = LocaleIsUtf8();
  if (!WindowSize(fd, setup.columns, setup.rows)) {
    const int width = entry->Number("cols");
    const int height = entry->Number("lines");
    setup.columns = width > 0 ? width : 80;
    setup.rows = height > 0 ? height : 24;
  }

  ReadMoves(*entry, caps);
  ReadErasures(*entry, caps);
  caps.clear = entry->StringOr("clear", "\x1b[H\x1b[2J");
  caps.hide_cursor = entry->StringOr("civis", "");
  caps.show_cursor = entry->StringOr("cnorm", "");
  const auto acsc = entry->String("acsc");
  const auto smacs = entry->String("smacs");
  if (acsc && smacs) {
    caps.line_drawing = term::LineDrawingFromAcsc(acsc->c_str());
    caps.enter_line_drawing = *smacs;
    caps.exit_line_drawing = entry->StringOr("rmacs", "");
    // Where smacs only shifts to the second set (SO), enacs first makes that set the
    // line-drawing one; without it the boxes come out as the letters lqqk. It needs no undo:
    // it only designates the second set, which every frame shifts out of again (rmacs).
    if (!caps.utf8) setup.line_drawing_set = {entry->StringOr("enacs", ""), ""};
  } else {
    caps.line_drawing = term::AsciiLineDrawing();
    caps.enter_line_drawing.clear();
    caps.exit_line_drawing.clear();
  }
  caps.cursor_shapes = entry->String("Ss").has_value();
  caps.last_cell_scrolls = entry->Flag("am") && !entry->Flag("xenl");

  const char* tmux = std::getenv("TMUX");
  setup.key_queries = tmux == nullptr || *tmux == '\0';
  setup.bell = entry->StringOr("bel", "\a");
  // Without smcup the private mode 1049 is tried: emulators that claim an old type mostly
  // have it, and the rest ignore it. Leaving it puts the terminal's default colours back,
  // and it is cleared first: after the terminal grew, tmux carries the lines wider than its
  // old size over into the shell's screen.
  setup.alternate_screen = {entry->StringOr("smcup", "\x1b[?1049h"),
                            "\x1b[0m" + caps.clear + entry->StringOr("rmcup", "\x1b[?1049l")};
  const std::string reset_cursor_shape =
      caps.cursor_shapes ? entry->StringOr("Se", "\x1b[0 q") : std::string();
  setup.hidden_cursor = {caps.hide_cursor, reset_cursor_shape + caps.show_cursor};
  for (const term::TerminfoKey& key : term::TerminfoKeys()) {
    if (const auto bytes = entry->String(key.capability)) keys.AddSequence(*bytes, key.key);
  }
  setup.terminfo = std::move(entry);
  return true;
}

}  // namespace host
