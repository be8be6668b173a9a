// The peer for the start-up time: a bare ncurses program that draws one line and waits.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  mvaddstr(0, 0, "ncurses is ready");
  refresh();
  getch();
  endwin();
  return 0;
}
