// SPDX-License-Identifier: MIT
// The outside anchor of the start-up and memory benchmarks: a trivial ncurses
// program and nothing of ours. It takes the locale from the environment (as
// any curses program that shows more than ASCII must), starts curses, draws one framed 80×25 screen
// of the same kind as the program's first one (a patterned background in
// colour, a box with a title and two lines of text), waits for a key and ends
// curses. This is the one file outside the terminal host that includes
// <ncurses.h> (bench/README.md): a yardstick, not product code.
#include <ncurses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);

  bkgd(COLOR_PAIR(1) | ACS_CKBOARD);
  erase();
  constexpr int TOP = 6, LEFT = 19, HEIGHT = 9, WIDTH = 43;
  WINDOW* box_window = subwin(stdscr, HEIGHT, WIDTH, TOP, LEFT);
  wbkgd(box_window, COLOR_PAIR(2) | ' ');
  werase(box_window);
  box(box_window, 0, 0);
  mvwaddstr(box_window, 0, 16, "  VELKORA  ");
  mvwaddstr(box_window, 2, 8, "an anchor for the benchmarks");
  mvwaddstr(box_window, 4, 15, "press any key");
  refresh();

  getch();
  delwin(box_window);
  endwin();
  return 0;
}
