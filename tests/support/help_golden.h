#pragma once
// The window F1 opens on Window Highlight's colour byte, as a golden screen (columns 1-53 of
// rows 2-19: the frame, its shadow and the chart's row under it): the same in-process and
// through a terminal, but for the byte, the readable choice and their notes.
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// The legend: f frame, y interior, c headings and the bottom line, S the byte's sample, R the
// readable choice's, s shadow; the chart's cell left of the shadow is '?'.
inline std::string WindowHighlightHelp(std::string_view byte, std::string_view note,
                                       std::string_view readable, std::string_view readable_note) {
  const auto row = [](std::string_view text) {
    std::string inner(text);
    inner.resize(49, ' ');
    return "│" + inner + "│  \n";
  };
  const std::string plain = "fyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyfss\n";
  const std::string key = "fcccccccccccccccccyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyfss\n";
  std::string golden =
      "╒════════════ Help: Window Highlight ═════════════╕  \n"
      "fffffffffffffyyyyyyyyyyyyyyyyyyyyyyyyffffffffffffff  \n";
  golden += row(" Colours the highlighted line of a window.") + plain;
  golden += row(" Its colour byte, as colour screens show it.") + plain;
  golden += row("") + plain;
  golden += row(" Now       " + std::string(byte) + "   Sample   " + std::string(note)) +
            "fcccccccccccyyyySSSSSSSSyyyyyyyyyyyyyyyyyyyyyyyyyyfss\n";
  golden +=
      row(" Readable  " + std::string(readable) + "   Sample   " + std::string(readable_note)) +
      "fcccccccccccyyyyRRRRRRRRyyyyyyyyyyyyyyyyyyyyyyyyyyfss\n";
  golden += row("") + plain;
  golden += row(" Keys (the manual lists them all)") +
            "fcccccccccccccccccccccccccccccccccyyyyyyyyyyyyyyyyfss\n";
  for (const char* keys :
       {" 0-9, A-F        type hex digits", " Tab, Enter      next field (Shift+Tab: back)",
        " arrows, PgUp/Dn move between the fields", " Ins             insert or overtype",
        " ^R, ^Y          restore the field, clear it",
        " click           a chart value, or a field",
        " Ctrl+Enter, ^J  accept: write the block back",
        " Esc             leave without writing"}) {
    golden += row(keys) + key;
  }
  golden +=
      "╘══════════ Any key closes this window ═══════════╛  \n"
      "fffffffffffccccccccccccccccccccccccccccffffffffffffss\n"
      "│ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F │  \n"
      "f?sssssssssssssssssssssssssssssssssssssssssssssssssss\n";
  return golden;
}

// The golden rows without the last `cells` cells of each row (ASCII at the rows' ends), as
// a screen narrower than the shadow shows them.
inline std::string WithoutLastCells(const std::string& golden, std::size_t cells) {
  std::string cut;
  for (std::size_t at = 0, end; (end = golden.find('\n', at)) != std::string::npos; at = end + 1)
    cut += golden.substr(at, end - at - cells) + "\n";
  return cut;
}

}  // namespace testsupport
