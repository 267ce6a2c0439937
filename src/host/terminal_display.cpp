// SPDX-License-Identifier: MIT
// The terminal's screen through ncursesw: the only file that includes it.
#include "host/terminal_display.hpp"

#include <langinfo.h>
#include <ncurses.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Four calls of the terminfo interface; its own header defines every capability
// name (bell, buttons, lines …) as a macro.
extern "C" {
struct term;
int setupterm(const char* name, int fd, int* status);
struct term* set_curterm(struct term* terminal);
int del_curterm(struct term* terminal);
int tputs(const char* string, int affected, int (*put)(int));
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "host/cell_style.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "machine/machine.hpp"
#include "host/terminal_input.hpp"
#include "host/terminal_output.hpp"
#include "host/terminal_signals.hpp"

namespace platform {

namespace {

constexpr int COLUMNS = 80, ROWS = 25;
// The most bytes one cell can take on the way out (the cursor moved there,
// every rendition and both colours set, the character in UTF-8), and what a
// picture adds to its cells (a clear, the cursor, its visibility).
constexpr std::size_t CELL_BYTES_MAX = 64;
constexpr std::size_t PICTURE_BYTES_EXTRA = 1024;
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// ---- what a cell looks like -----------------------------------------------------

// Curses colour of each text-mode colour 0 … 7 (text mode: blue 1, red 4; curses: red 1, blue 4).
constexpr std::array<short, 8> CURSES_COLOUR = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// ASCII look-alike of a CP866 code for a terminal that cannot show it.
char look_alike(unsigned c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  switch (c) {
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x1E: case 0x18: return '^';
    case 0x1F: case 0x19: return 'v';
    case 0x12: case 0x17: case 0x1D: case 0xB3: case 0xBA: return '|';
    case 0xC4: return '-';
    case 0xCD: return '=';
    case 0xF0: return 'E';
    case 0xF1: return 'e';
    case 0xF8: return 'o';
    case 0xF9: case 0xFA: return '.';
    case 0xFB: return 'v';
    case 0xFC: return 'N';
    case 0x00: case 0xFF: return ' ';
    default: break;
  }
  if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF) || c == 0xFE) return '#';
  if (c >= 0xB4 && c <= 0xDA) return '+';
  if (c < 0x20 || c == 0x7F) return '*';
  return '?';
}

bool locale_is_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

bool representable(wchar_t wc) {
  char buf[MB_LEN_MAX];
  std::mbstate_t st{};
  return std::wcrtomb(buf, wc, &st) != static_cast<std::size_t>(-1);
}

std::string terminfo(const char* cap) {
  char* s = tigetstr(cap);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (char*)-1 is how tigetstr says "not a string capability"
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// No terminal type is named this long; curses refuses a longer name as if it
// had no terminal database at all.
constexpr std::size_t TERM_NAME_MAX = 128;

// Some terminal database is there: one of the directories curses searches.
bool terminal_database_found() {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TERMINFO"); t != nullptr && *t != '\0') dirs.emplace_back(t);
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') dirs.push_back(std::string(h) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr)
    for (std::string_view rest = list; !rest.empty();) {
      const std::size_t colon = rest.find(':');
      if (colon != 0) dirs.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}) dirs.emplace_back(d);
  struct stat st {};
  for (const std::string& d : dirs)
    if (::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  return false;
}

// One line on standard error: why the terminal type cannot be used and what
// to do. status: setupterm's (-1: no terminal database, or a name it refuses).
void report_terminal_type(int status) {
  const char* term = std::getenv("TERM");
  const std::size_t length = term != nullptr ? std::strlen(term) : 0;
  if (term == nullptr || *term == '\0')
    std::fprintf(stderr, "velkora: TERM is not set; give the terminal's type, e.g. TERM=xterm-256color\n");
  else if (length > TERM_NAME_MAX)
    std::fprintf(stderr, "velkora: unknown terminal type \"%s\" (%zu characters, longer than any type); "
                         "set TERM to one that 'toe -a' lists\n",
                 printable(term, 24).c_str(), length);
  else if (status < 0 && !terminal_database_found())
    std::fprintf(stderr, "velkora: unknown terminal type \"%s\": no terminal database found; install ncurses-base\n",
                 printable(term).c_str());
  else
    std::fprintf(stderr, "velkora: unknown terminal type \"%s\"; set TERM to one that 'toe -a' lists, or install "
                         "ncurses-term\n", printable(term).c_str());
}

// The terminal type names a screen whose cursor can be put anywhere; prints
// the reason on standard error if not. Nothing is sent to the terminal.
bool can_address_cursor() {
  const std::string term = printable(std::getenv("TERM") ? std::getenv("TERM") : "");
  int status = 0;
  const char* name = std::getenv("TERM");
  // An unset or empty TERM is refused here: ncurses would otherwise take a type of its own choosing.
  if (name == nullptr || *name == '\0' || setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    report_terminal_type(status);
    return false;
  }
  const bool ok = !terminfo("cup").empty() && tigetflag("hc") <= 0;
  del_curterm(set_curterm(nullptr));
  if (!ok)
    std::fprintf(stderr, "velkora: the terminal type \"%s\" cannot move the cursor; a full-screen terminal is needed\n",
                 term.c_str());
  return ok;
}

// A capability's bytes as tputs sends them (its padding worked out).
std::string g_padded;
int collect(int c) {
  g_padded += static_cast<char>(c);
  return c;
}
std::string padded(const std::string& capability) {
  g_padded.clear();
  if (!capability.empty()) tputs(capability.c_str(), 1, collect);
  return std::move(g_padded);
}

// LINES or COLUMNS unset, or a size a terminal can have (1 … 1000).
bool size_variable_usable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return true;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(value, &end, 10);
  return errno == 0 && *end == '\0' && n >= 1 && n <= 1000;
}

// LINES and COLUMNS, where unset, hold the terminal's size for as long as the
// object lives (curses reads them when it starts).
class SizeForCurses {
 public:
  SizeForCurses() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
    set_lines_ = set_if_unset("LINES", ws.ws_row);
    set_columns_ = set_if_unset("COLUMNS", ws.ws_col);
  }
  ~SizeForCurses() {
    if (set_lines_) ::unsetenv("LINES");
    if (set_columns_) ::unsetenv("COLUMNS");
  }
  SizeForCurses(const SizeForCurses&) = delete;
  SizeForCurses& operator=(const SizeForCurses&) = delete;

 private:
  static bool set_if_unset(const char* name, unsigned value) {
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return false;
    return ::setenv(name, std::to_string(value).c_str(), 1) == 0;
  }
  bool set_lines_ = false, set_columns_ = false;
};

}  // namespace

class Terminal::Curses {
 public:
  ~Curses() { close(); }

  // The locale, and whether the terminal type can show the screen; prints a
  // message and returns false if not. Nothing is sent to the terminal.
  bool usable() {
    std::setlocale(LC_CTYPE, "");  // only the character type: number formats stay as they are
    utf8_ = locale_is_utf8();
    if (!utf8_ && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) utf8_ = locale_is_utf8();
    for (unsigned c = 0; c < 256; ++c) {
      const auto wc = static_cast<wchar_t>(cp866::TO_UNICODE[c]);
      glyph_[c] = utf8_ || (c >= 0x20 && c < 0x7F) || (c >= 0x80 && representable(wc))
                      ? wc
                      : static_cast<wchar_t>(look_alike(c));
    }
    cyrillic_lost_ = !utf8_ && !representable(L'\x0416');
    return can_address_cursor();
  }

  // Curses on the terminal, writing to `out` (the relay's pipe, or a copy of
  // standard output without one); no_color draws without any colour. Prints a
  // message and returns false if curses cannot start.
  bool open(Fd out, OutputRelay& relay, bool no_color) {
    relay_ = &relay;
    escape_delay_us_ = terminal::escape_delay_us(std::getenv("ESCDELAY"));
    set_escdelay(static_cast<int>(escape_delay_us_ / 1000));
    // A size in LINES or COLUMNS that no terminal has is dropped: curses then
    // takes the terminal's own.
    for (const char* name : {"LINES", "COLUMNS"})
      if (!size_variable_usable(name)) ::unsetenv(name);
    have_modes_ = ::tcgetattr(STDIN_FILENO, &shell_modes_) == 0;
    out_ = out ? ::fdopen(out.get(), "w") : nullptr;
    if (out_ != nullptr) (void)out.release();  // the stream closes it from now on
    // Curses writing to the relay's pipe cannot ask it for the window's size,
    // so it is told the terminal's own from the start (LINES and COLUMNS that
    // the user set still win, as they do in curses).
    const SizeForCurses size;
    screen_ = newterm(nullptr, out_ != nullptr ? out_ : stdout, stdin);
    if (screen_ == nullptr) {
      close_out();
      report_terminal_type(0);
      return false;
    }
    open_ = true;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // The modes are set here: curses writes to the relay's pipe, where its own
    // settings do not reach the terminal. Keys one at a time and unechoed,
    // newlines not translated either way, tabs not expanded, nothing typed
    // ahead dropped by Ctrl+Z; every control key reaches the program (Ctrl+C
    // is keystroke 3, Ctrl+S 19 …), only Ctrl+Z keeps its job-control meaning.
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) == 0) {
      t.c_cc[VINTR] = _POSIX_VDISABLE;
      t.c_cc[VQUIT] = _POSIX_VDISABLE;
      t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
      t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
      t.c_lflag |= ISIG | NOFLSH;
      t.c_oflag &= static_cast<tcflag_t>(~(ONLCR | TABDLY));
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    def_prog_mode();
    setup_colours(no_color);

    for (const terminal::KeyCapability& cap : terminal::key_capabilities())
      if (std::string bytes = terminfo(cap.name); !bytes.empty()) keys_.push_back({std::move(bytes), cap.event});

    const std::string kmous = terminfo("kmous");
    mouse_ = !kmous.empty();
    std::string restore;
    if (mouse_) restore += MOUSE_OFF;
    restore += terminfo("sgr0") + terminfo("cnorm") + terminfo("rmkx") + terminfo("rmcup");
    signals::set_restore(restore.data(), restore.size());

    // The terminal's modes are set here, not by curses, whose descriptor is
    // the relay's pipe.
    have_modes_ = have_modes_ && ::tcgetattr(STDIN_FILENO, &prog_modes_) == 0;

    erase();
    refresh();
    if (mouse_) send(MOUSE_ON);
    check_size();
    return true;
  }

  // The shell's screen back: curses' last bytes written and its descriptor
  // closed, which ends the relay's pipe. The modes are the session's to put back.
  void close() {
    if (!open_) return;
    open_ = false;
    if (mouse_) send(MOUSE_OFF);
    curs_set(1);
    attrset(A_NORMAL);
    refresh();
    // Without a screen of its own to leave (no rmcup, as on a vt100) the last
    // picture would stay under the shell's prompt: blank it, cursor top left.
    const std::string wipe = terminfo("rmcup").empty() ? padded(terminfo("clear")) : std::string();
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    // After everything curses sent, and on the same way: written elsewhere it
    // could overtake the relay's bytes.
    send(wipe);
    std::fflush(stdout);
    close_out();
  }

  bool cyrillic_lost() const { return cyrillic_lost_; }

  bool mouse() const { return mouse_; }
  std::uint64_t escape_delay_us() const { return escape_delay_us_; }
  const std::vector<terminal::KeyString>& key_strings() const { return keys_; }
  void bell() {
    if (open_) beep();
  }

  // Ctrl+L: the whole screen drawn anew, over whatever else wrote to the terminal.
  void repaint() {
    if (open_) redraw_all();
  }

  // Looks at the flags the signal handlers set.
  void service_signals() {
    if (!open_) return;
    const signals::Pending p = signals::take();
    if (p.stop) suspend();
    if (p.continued || resumed_) {
      resumed_ = false;
      resume();
    }
    if (p.resized) {
      winsize ws{};
      if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
      check_size();
      redraw_all();
    }
  }

  // Draws what changed in the active video memory and the cursor; returns false
  // if nothing had to be sent.
  bool flush() {
    if (!open_) return false;
    // The terminal has not taken the last picture: this one waits for it
    // (output_ready_fd() says when), and curses keeps what changed.
    if (relay_->behind()) return false;
    if (small_) {
      if (small_drawn_) return false;
      erase();
      curs_set(0);
      draw_size_notice();
      refresh();
      small_drawn_ = true;
      return true;
    }
    bool changed = false;
    const VideoBuffer& buffer = active_buffer();
    if (!shown_valid_) stale_.fill(true);
    shown_valid_ = true;
    // One picture never exceeds what the relay's pipe holds, so curses never
    // waits for a terminal that takes nothing: the cells past that wait for
    // the next flush.
    const std::size_t limit = cells_per_flush();
    std::size_t drawn = 0;
    more_ = false;
    for (long n = 0; n < VideoBuffer::VISIBLE; ++n) {
      const word w = buffer.cell(n);
      const auto i = static_cast<std::size_t>(n);
      if (!stale_[i] && shown_[i] == w) continue;
      if (drawn == limit) {
        more_ = true;
        break;
      }
      shown_[i] = w;
      stale_[i] = false;
      draw_cell(static_cast<int>(n / COLUMNS), static_cast<int>(n % COLUMNS), w);
      ++drawn;
      changed = true;
    }
    const CursorState c = cursor();
    const bool visible = c.visible() && c.column >= 0 && c.column < COLUMNS && c.row >= 0 && c.row < ROWS;
    if (visible != cursor_visible_ || !cursor_known_) {
      curs_set(visible ? 1 : 0);
      cursor_visible_ = visible;
      cursor_known_ = true;
      changed = true;
    }
    if (visible && (c.column != cursor_column_ || c.row != cursor_row_)) changed = true;
    if (!changed) return false;
    if (visible) {
      cursor_column_ = c.column;
      cursor_row_ = c.row;
      move(c.row, c.column);
    }
    refresh();
    return true;
  }

 private:
  // Ctrl+Z: the shell's screen back, stop, and on return everything redrawn.
  // Without a shell that could continue the process (its process group is
  // orphaned) the stop would be discarded, so nothing is done at all.
  void suspend() {
    if (!signals::stoppable()) return;
    if (mouse_) send(MOUSE_OFF);
    curs_set(1);
    refresh();
    endwin();
    std::fflush(stdout);
    relay_->drain(signals::stall_bound_ms());  // the shell's screen is on the terminal before the stop
    if (have_modes_) ::tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes_);
    signals::stop_process();  // returns when the shell continues the job
    resumed_ = true;
  }

  // After a stop, whoever ran in between may have changed the terminal's modes
  // and contents, and may have left its output stopped (Ctrl+S while the
  // shell's modes were on).
  void resume() {
    ::tcflow(STDOUT_FILENO, TCOON);
    if (have_modes_) ::tcsetattr(STDIN_FILENO, TCSANOW, &prog_modes_);
    if (!relay_->running()) reset_prog_mode();
    keypad(stdscr, TRUE);  // endwin turned the keypad mode off; this sends it again
    if (mouse_) send(MOUSE_ON);
    cursor_known_ = false;
    check_size();
    redraw_all();
  }

  void redraw_all() {
    shown_valid_ = false;
    small_drawn_ = false;
    cursor_known_ = false;
    erase();
    clearok(curscr, TRUE);
    flush();
  }

  // How many cells one flush may draw: every cell, unless the relay's pipe is
  // too small for a whole picture at its largest.
  std::size_t cells_per_flush() const {
    const std::size_t capacity = relay_ != nullptr ? relay_->capacity() : 0;
    if (capacity == 0) return VideoBuffer::VISIBLE;  // no relay: curses writes to the terminal itself
    if (capacity <= PICTURE_BYTES_EXTRA + CELL_BYTES_MAX) return 1;
    return std::min<std::size_t>(VideoBuffer::VISIBLE, (capacity - PICTURE_BYTES_EXTRA) / CELL_BYTES_MAX);
  }

 public:
  // Cells that changed are still to be drawn (the last flush drew as many as the pipe holds).
  bool more_to_draw() const { return more_; }

 private:
  // Bytes curses knows nothing of, straight to the terminal (curses flushes its
  // own output at the end of every refresh).
  void send(std::string_view bytes) const {
    const int fd = out_ != nullptr ? ::fileno(out_) : STDOUT_FILENO;  // in order with curses' own bytes
    (void)write_all(fd, bytes.data(), bytes.size());
  }

  void check_size() { small_ = LINES < ROWS || COLS < COLUMNS; }

  void close_out() {
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
  }

 public:
  int output_ready_fd() const { return relay_ != nullptr ? relay_->ready_fd() : -1; }
  void take_output_ready() {
    if (relay_ != nullptr) relay_->take_ready();
  }

 private:

  // The size needed and the size now, and the way out, wrapped at blanks to
  // the width there is; in English where the terminal's character set has no
  // Cyrillic letters or a translation is in use.
  void draw_size_notice() {
    const bool english = cyrillic_lost_ || !catalogue::original();
    const wchar_t x = representable(L'×') ? L'×' : L'x';
    wchar_t sizes[96];
    std::swprintf(sizes, 96, english ? L"The terminal must be at least %d%lc%d (now %d%lc%d)"
                                            : L"Нужен терминал не меньше %d%lc%d (сейчас %d%lc%d)",
                  COLUMNS, x, ROWS, COLS, x, LINES);
    const std::wstring way_out =
        english ? L"Enlarge the window or press Ctrl+C to quit" : L"Увеличьте окно или нажмите Ctrl+C для выхода";
    int row = 0;
    for (std::wstring_view text : {std::wstring_view(sizes), std::wstring_view(way_out)}) {
      while (!text.empty() && row < LINES) {
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(COLS));
        if (n < text.size()) {
          const std::size_t blank = text.rfind(L' ', n);
          if (blank != std::wstring_view::npos && blank > 0) n = blank;
        }
        mvaddnwstr(row++, 0, text.data(), static_cast<int>(n));
        text.remove_prefix(n);
        while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
      }
    }
  }

 public:
  bool too_small() const { return small_; }

 private:

  // Without colours (NO_COLOR, or a terminal that has none) no colour is ever sent.
  void setup_colours(bool no_color) {
    colour_mode_ = ColourMode::None;
    if (no_color || !has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      colour_mode_ = ColourMode::Sixteen;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(colour_pair(fg, bg, colour_mode_),
                    static_cast<short>(CURSES_COLOUR[static_cast<std::size_t>(fg & 7)] + (fg & 8)),
                    CURSES_COLOUR[static_cast<std::size_t>(bg)]);
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      colour_mode_ = ColourMode::Eight;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          if (const short pair = colour_pair(fg, bg, colour_mode_); pair < COLOR_PAIRS)
            init_pair(pair, CURSES_COLOUR[static_cast<std::size_t>(fg)],
                      CURSES_COLOUR[static_cast<std::size_t>(bg)]);
    }
  }

  void draw_cell(int row, int column, word w) {
    const CellStyle style = cell_style(static_cast<std::uint8_t>(w >> 8), colour_mode_, COLOR_PAIRS);
    attr_t attrs = A_NORMAL;
    if (style.renditions & rendition::BOLD) attrs |= A_BOLD;
    if (style.renditions & rendition::DIM) attrs |= A_DIM;
    if (style.renditions & rendition::UNDERLINE) attrs |= A_UNDERLINE;
    if (style.renditions & rendition::REVERSE) attrs |= A_REVERSE;
    if (style.renditions & rendition::BLINK) attrs |= A_BLINK;
    const wchar_t text[2] = {style.blank ? L' ' : glyph_[w & 0xFF], L'\0'};
    cchar_t cc{};
    setcchar(&cc, text, attrs, style.pair, nullptr);
    mvadd_wch(row, column, &cc);
  }

  SCREEN* screen_ = nullptr;
  std::FILE* out_ = nullptr;  // curses' output: the relay's pipe
  OutputRelay* relay_ = nullptr;
  termios shell_modes_{}, prog_modes_{};
  bool have_modes_ = false;
  bool open_ = false;
  bool resumed_ = false;  // back from a stop: the screen is redrawn
  bool utf8_ = true;
  bool cyrillic_lost_ = false;
  bool mouse_ = false;
  ColourMode colour_mode_ = ColourMode::None;
  std::uint64_t escape_delay_us_ = 25000;
  std::array<wchar_t, 256> glyph_{};
  std::vector<terminal::KeyString> keys_;  // the terminal's key strings (terminfo)
  std::array<word, VideoBuffer::VISIBLE> shown_{};
  std::array<bool, VideoBuffer::VISIBLE> stale_{};  // to be drawn whatever shown_ says
  bool shown_valid_ = false;
  bool more_ = false;
  bool small_ = false, small_drawn_ = false;
  bool cursor_known_ = false, cursor_visible_ = false;
  int cursor_column_ = -1, cursor_row_ = -1;
};

Terminal::Terminal() : curses_(std::make_unique<Curses>()) {}
Terminal::~Terminal() = default;
bool Terminal::usable() { return curses_->usable(); }
bool Terminal::open(Fd out, OutputRelay& relay, bool no_color) { return curses_->open(std::move(out), relay, no_color); }
void Terminal::close() { curses_->close(); }
bool Terminal::cyrillic_lost() const { return curses_->cyrillic_lost(); }
bool Terminal::mouse() const { return curses_->mouse(); }
std::uint64_t Terminal::escape_delay_us() const { return curses_->escape_delay_us(); }
const std::vector<terminal::KeyString>& Terminal::key_strings() const { return curses_->key_strings(); }
void Terminal::bell() { curses_->bell(); }
void Terminal::repaint() { curses_->repaint(); }
void Terminal::service_signals() { curses_->service_signals(); }
bool Terminal::flush() { return curses_->flush(); }
bool Terminal::more_to_draw() const { return curses_->more_to_draw(); }
bool Terminal::too_small() const { return curses_->too_small(); }
int Terminal::output_ready_fd() const { return curses_->output_ready_fd(); }
void Terminal::take_output_ready() { curses_->take_output_ready(); }

}  // namespace platform
