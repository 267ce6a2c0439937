// The floor for the start-up and memory benchmarks: the least a full-screen
// ncurses program does to show one 80×25 frame like the program's first one (a
// patterned background in colour, a framed box with a title and two lines of
// text), then it waits for a key and ends. Measured in the same harness as the
// program, it tells what the terminal library and the process start cost alone.
#include <ncurses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  bkgd(COLOR_PAIR(1));
  for (int y = 0; y < LINES; ++y)
    for (int x = 0; x < COLS; ++x) mvaddch(y, x, ACS_CKBOARD | COLOR_PAIR(1));
  WINDOW* box_window = newwin(9, 43, 5, 18);
  wbkgd(box_window, COLOR_PAIR(2));
  box(box_window, 0, 0);
  mvwaddstr(box_window, 0, 17, "  VELKORA  ");
  mvwaddstr(box_window, 2, 8, "a floor for the benchmarks");
  mvwaddstr(box_window, 4, 12, "press any key");
  wnoutrefresh(stdscr);
  wnoutrefresh(box_window);
  doupdate();
  wgetch(box_window);
  delwin(box_window);
  endwin();
  return 0;
}
