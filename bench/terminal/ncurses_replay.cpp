// The peer for the bytes a screen costs: ncurses itself, given the same screen states the tool
// showed, one after another, each drawn cell by cell with mvadd_wch and sent with refresh.
// Usage: ncurses_replay STATES. STATES (written by the terminal bench) holds the size and then
// each state: the cursor (column, row, shown) and every cell as a code point, foreground and
// background (palette index, -1 the terminal's own) and attribute bits (1 bold, 2 underline,
// 4 blink, 8 reverse). The first state is drawn at once, each next one after a key; the key
// after the last ends the program.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Cell {
  unsigned code_point = ' ';
  int fg = -1, bg = -1, attrs = 0;
};

struct State {
  int x = 0, y = 0, shown = 0;
  std::vector<Cell> cells;
};

bool ReadStates(std::FILE* file, int& columns, int& rows, std::vector<State>& states) {
  if (std::fscanf(file, "%d %d", &columns, &rows) != 2 || columns <= 0 || rows <= 0) return false;
  State state;
  while (std::fscanf(file, "%d %d %d", &state.x, &state.y, &state.shown) == 3) {
    state.cells.assign(static_cast<std::size_t>(columns * rows), Cell{});
    for (Cell& cell : state.cells) {
      if (std::fscanf(file, "%x %d %d %d", &cell.code_point, &cell.fg, &cell.bg, &cell.attrs) != 4)
        return false;
    }
    states.push_back(state);
  }
  return !states.empty();
}

// One colour pair for each foreground and background met, numbered as they come.
short PairFor(int fg, int bg) {
  static std::map<std::pair<int, int>, short> pairs;
  if (fg < 0 && bg < 0) return 0;
  const auto [it, added] = pairs.emplace(std::pair{fg, bg}, static_cast<short>(pairs.size() + 1));
  if (added) init_pair(it->second, static_cast<short>(fg), static_cast<short>(bg));
  return it->second;
}

void Draw(const State& state, int columns, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const Cell& cell = state.cells[static_cast<std::size_t>(y * columns + x)];
      attr_t attrs = A_NORMAL;
      if (cell.attrs & 1) attrs |= A_BOLD;
      if (cell.attrs & 2) attrs |= A_UNDERLINE;
      if (cell.attrs & 4) attrs |= A_BLINK;
      if (cell.attrs & 8) attrs |= A_REVERSE;
      const wchar_t text[] = {static_cast<wchar_t>(cell.code_point), L'\0'};
      cchar_t drawn;
      setcchar(&drawn, text, attrs, PairFor(cell.fg, cell.bg), nullptr);
      mvadd_wch(y, x, &drawn);
    }
  }
  curs_set(state.shown ? 1 : 0);
  move(state.y, state.x);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* file = argc == 2 ? std::fopen(argv[1], "r") : nullptr;
  int columns = 0, rows = 0;
  std::vector<State> states;
  if (file == nullptr || !ReadStates(file, columns, rows, states)) {
    std::fprintf(stderr, "usage: ncurses_replay STATES (a readable file of screen states)\n");
    return 2;
  }
  std::fclose(file);
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  use_default_colors();
  for (const State& state : states) {
    Draw(state, columns, rows);
    getch();
  }
  endwin();
  return 0;
}
