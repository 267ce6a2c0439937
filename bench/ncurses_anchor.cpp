// SPDX-License-Identifier: MIT
// The outside anchor of the start-up and memory benchmarks: a trivial ncurses
// program and nothing of ours. It takes the locale from the environment (as
// any curses program that shows more than ASCII must), starts curses, draws one framed 80×25 screen
// of the same kind as the program's first one (a patterned background in
// colour, a box with a title and two lines of text), waits for a key and ends
// curses.
//
// The terminal library's header, with its macros (LINES, COLS, clear, move,
// timeout …), stays in the one terminal-host source that draws the program's
// screen; this yardstick declares the few calls it makes itself. Each is a
// real function of the library (its macro forms are exported as functions
// too), so the program links and runs as one built with the header would.
#include <clocale>

extern "C" {
struct CursesWindow;  // the library's window, used only through pointers (C names carry no types)
using chtype = unsigned;
extern CursesWindow* stdscr;
extern chtype acs_map[];
CursesWindow* initscr();
int cbreak();
int noecho();
int keypad(CursesWindow*, bool);
int start_color();
int init_pair(short, short, short);
int bkgd(chtype);
int erase();
CursesWindow* subwin(CursesWindow*, int, int, int, int);
int wbkgd(CursesWindow*, chtype);
int werase(CursesWindow*);
int box(CursesWindow*, chtype, chtype);
int mvwaddstr(CursesWindow*, int, int, const char*);
int refresh();
int getch();
int delwin(CursesWindow*);
int endwin();
}

namespace {
constexpr short COLOR_BLACK = 0, COLOR_BLUE = 4, COLOR_WHITE = 7;
constexpr chtype color_pair(int n) { return static_cast<chtype>(n) << 8; }
}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, true);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);

  bkgd(color_pair(1) | acs_map[static_cast<unsigned char>('a')]);  // the checker board
  erase();
  constexpr int TOP = 6, LEFT = 19, HEIGHT = 9, WIDTH = 43;
  CursesWindow* box_window = subwin(stdscr, HEIGHT, WIDTH, TOP, LEFT);
  wbkgd(box_window, color_pair(2) | ' ');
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
