// The terminal host: ncursesw for the screen, the terminal's own byte stream
// (decoded by InputDecoder) for keys and pointer reports.
#include "platform/terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Three calls of the terminfo interface; its own header defines every capability
// name (bell, buttons, lines …) as a macro.
extern "C" {
struct term;
int setupterm(const char* name, int fd, int* status);
struct term* set_curterm(struct term* terminal);
int del_curterm(struct term* terminal);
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
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_style.hpp"
#include "platform/cp866.hpp"
#include "platform/machine.hpp"
#include "platform/terminal_input.hpp"
#include "platform/terminal_signals.hpp"

namespace platform {

namespace {

constexpr int COLUMNS = 80, ROWS = 25;
constexpr int EXIT_ON_INTERRUPT = 128 + SIGINT;  // Ctrl+C on the size notice
constexpr int CTRL_L = 12;
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr double FLUSHES_PER_SECOND = 60.0;
constexpr double FLUSH_BURST = 3.0;  // an answer to a key is not held back by a periodic flush
constexpr std::uint64_t FRESH_POLL_US = 1000;  // a poll this recent need not be repeated
constexpr unsigned EXIT_BOUND_MS = 500;  // the longest the way out waits for the terminal
constexpr std::uint64_t RELEASE_WAIT_US = 300000;  // for the release of a click that ended the program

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

// The terminal type names a screen whose cursor can be put anywhere; prints
// the reason on standard error if not. Nothing is sent to the terminal.
bool can_address_cursor() {
  const std::string term = printable(std::getenv("TERM") ? std::getenv("TERM") : "");
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    std::fprintf(stderr, "velkora: cannot use the terminal type \"%s\"\n", term.c_str());
    return false;
  }
  const bool ok = !terminfo("cup").empty() && tigetflag("hc") <= 0;
  del_curterm(set_curterm(nullptr));
  if (!ok)
    std::fprintf(stderr, "velkora: the terminal type \"%s\" cannot move the cursor; a full-screen terminal is needed\n",
                 term.c_str());
  return ok;
}

// ---- the terminal ---------------------------------------------------------------

class Terminal {
 public:
  ~Terminal() { close(1); }

  // Locale, signals, curses; no_color draws without any colour. Prints a message
  // and returns false if the terminal cannot be used.
  bool open(bool no_color) {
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
    if (!can_address_cursor()) return false;

    signals::install();

    escape_delay_us_ = terminal::escape_delay_us(std::getenv("ESCDELAY"));
    set_escdelay(static_cast<int>(escape_delay_us_ / 1000));
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      signals::uninstall();
      const char* term = std::getenv("TERM");
      std::fprintf(stderr, "velkora: cannot use the terminal type \"%s\"\n", printable(term ? term : "").c_str());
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
    // Every control key reaches the program (Ctrl+C is keystroke 3, Ctrl+S 19 …);
    // only Ctrl+Z keeps its job-control meaning.
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) == 0) {
      t.c_cc[VINTR] = _POSIX_VDISABLE;
      t.c_cc[VQUIT] = _POSIX_VDISABLE;
      t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
      t.c_lflag &= static_cast<tcflag_t>(~IEXTEN);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    def_prog_mode();
    setup_colours(no_color);

    const std::string kmous = terminfo("kmous");
    mouse_ = !kmous.empty();
    std::string restore;
    if (mouse_) restore += MOUSE_OFF;
    restore += terminfo("sgr0") + terminfo("cnorm") + terminfo("rmkx") + terminfo("rmcup");
    signals::set_restore(restore.data(), restore.size());

    erase();
    refresh();
    if (mouse_) send(MOUSE_ON);
    check_size();
    return true;
  }

  // The shell's screen and modes back. On a terminal that takes no output
  // this gives up after EXIT_BOUND_MS and ends the process with exit_code.
  void close(int exit_code) {
    if (!open_) return;
    open_ = false;
    signals::arm_exit(exit_code, EXIT_BOUND_MS);
    if (mouse_) send(MOUSE_OFF);
    curs_set(1);
    attrset(A_NORMAL);
    refresh();
    // Without a screen of its own to leave (no rmcup, as on a vt100) the last
    // picture would stay under the shell's prompt: blank it, cursor top left.
    const bool wipe = terminfo("rmcup").empty();
    endwin();
    if (wipe && !terminfo("clear").empty()) putp(terminfo("clear").c_str());
    delscreen(screen_);
    screen_ = nullptr;
    std::fflush(stdout);
    signals::clear_restore();  // the screen is back; only the modes are left to a late timer
    if (cyrillic_lost_)
      std::fprintf(stderr, "velkora: this terminal's character set has no Cyrillic letters; "
                           "run it with a UTF-8 locale to see the texts\n");
    signals::uninstall();
    signals::disarm_exit();
  }

  bool mouse() const { return mouse_; }
  std::uint64_t escape_delay_us() const { return escape_delay_us_; }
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
    const VideoBuffer& buffer = ACTIVE_BUFFER();
    for (long n = 0; n < VideoBuffer::VISIBLE; ++n) {
      const word w = buffer.cell(n);
      auto& old = shown_[static_cast<std::size_t>(n)];
      if (shown_valid_ && old == w) continue;
      old = w;
      draw_cell(static_cast<int>(n / COLUMNS), static_cast<int>(n % COLUMNS), w);
      changed = true;
    }
    shown_valid_ = true;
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
    signals::stop_process();  // returns when the shell continues the job
    resumed_ = true;
  }

  // After a stop, whoever ran in between may have changed the terminal's modes
  // and contents, and may have left its output stopped (Ctrl+S while the
  // shell's modes were on).
  void resume() {
    ::tcflow(STDOUT_FILENO, TCOON);
    reset_prog_mode();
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

  // Bytes curses knows nothing of, straight to the terminal (curses flushes its
  // own output at the end of every refresh).
  static void send(const char* bytes) {
    std::size_t off = 0, len = std::strlen(bytes);
    while (off < len) {
      const auto n = ::write(STDOUT_FILENO, bytes + off, len - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
  }

  void check_size() { small_ = LINES < ROWS || COLS < COLUMNS; }

  // The size needed and the size now, and the way out, wrapped at blanks to
  // the width there is; in English where the terminal's character set has no
  // Cyrillic letters.
  void draw_size_notice() {
    const wchar_t x = representable(L'×') ? L'×' : L'x';
    wchar_t sizes[96];
    std::swprintf(sizes, 96, cyrillic_lost_ ? L"The terminal must be at least %d%lc%d (now %d%lc%d)"
                                            : L"Нужен терминал не меньше %d%lc%d (сейчас %d%lc%d)",
                  COLUMNS, x, ROWS, COLS, x, LINES);
    const std::wstring way_out =
        cyrillic_lost_ ? L"Enlarge the window or press Ctrl+C to quit" : L"Увеличьте окно или нажмите Ctrl+C для выхода";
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
  bool open_ = false;
  bool resumed_ = false;  // back from a stop: the screen is redrawn
  bool utf8_ = true;
  bool cyrillic_lost_ = false;
  bool mouse_ = false;
  ColourMode colour_mode_ = ColourMode::None;
  std::uint64_t escape_delay_us_ = 25000;
  std::array<wchar_t, 256> glyph_{};
  std::array<word, VideoBuffer::VISIBLE> shown_{};
  bool shown_valid_ = false;
  bool small_ = false, small_drawn_ = false;
  bool cursor_known_ = false, cursor_visible_ = false;
  int cursor_column_ = -1, cursor_row_ = -1;
};

// ---- the host ---------------------------------------------------------------------

class TerminalHost final : public Host {
 public:
  std::uint64_t micros() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  void attach(Terminal& t) {
    terminal_ = &t;
    decoder_ = terminal::InputDecoder(t.escape_delay_us());
  }

  void pump() override {
    if (terminal_ == nullptr) return;
    terminal_->service_signals();
    // Right after a wait that looked at the terminal there is nothing new to look for.
    if (micros() - polled_us_ >= FRESH_POLL_US) {
      struct pollfd p {STDIN_FILENO, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      polled_us_ = micros();
      if (r > 0) read_input();
    }
    settle_escape();
    // A program that keeps computing without waiting still shows its screen now and then.
    if (micros() - last_flush_us_ > 100000) try_flush();
  }

  void wait(std::uint64_t deadline_us) override {
    if (terminal_ == nullptr) return;
    terminal_->service_signals();
    pointer_sent_ = false;
    try_flush();
    if (send_pointer()) return;
    for (;;) {
      const std::uint64_t now = micros();
      if (flush_due_ && now >= flush_at_us_) try_flush();
      if (now >= deadline_us) return;
      std::uint64_t until = deadline_us;
      if (const auto d = decoder_.deadline()) until = std::min(until, *d);
      if (flush_due_) until = std::min(until, flush_at_us_);
      const int timeout_ms = until > now ? static_cast<int>((until - now + 999) / 1000) : 0;
      struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
      const int r = ::poll(p, signals::wake_fd() >= 0 ? 2 : 1, timeout_ms);
      polled_us_ = micros();
      bool delivered = false;
      if (r > 0 && (p[1].revents & POLLIN)) terminal_->service_signals();
      if (r > 0 && p[0].revents) delivered = read_input();
      delivered = settle_escape() || delivered;
      if (delivered) return;
    }
  }

  void bell() override {
    if (terminal_) terminal_->bell();
  }

  // A click that ended the program (Да in the exit prompt) still has its
  // release on the way; read here, within a bound, it does not reach the shell
  // as typed text once the mouse reports are off. Anything else read meanwhile
  // is dropped with it.
  void take_last_release() {
    if (terminal_ == nullptr || !terminal_->mouse() || buttons_down_ == 0) return;
    for (const auto& e : pointer_queue_)
      if (e.buttons == 0) return;
    const std::uint64_t until = micros() + RELEASE_WAIT_US;
    for (std::uint64_t now = micros(); now < until; now = micros()) {
      struct pollfd p {STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>((until - now + 999) / 1000)) <= 0) return;
      char buf[256];
      const auto n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      events_.clear();
      decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), micros(), events_);
      for (const auto& e : events_)
        if (e.kind == terminal::InputEvent::Kind::Mouse && e.buttons == 0) return;
    }
  }

 private:
  bool read_input() {
    char buf[4096];
    const auto n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) throw ProgramExit{128 + SIGHUP};  // the terminal is gone
    events_.clear();
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), micros(), events_);
    return deliver();
  }

  bool settle_escape() {
    const auto d = decoder_.deadline();
    if (!d || micros() < *d) return false;
    events_.clear();
    decoder_.expire(micros(), events_);
    return deliver();
  }

  bool deliver() {
    // While the terminal is too small to show the screen, input is dropped:
    // nothing the user cannot see may act (an Esc would end the program unseen).
    // Ctrl+C, which the notice offers, ends the program at once.
    if (terminal_->too_small()) {
      for (const auto& e : events_)
        if (e.kind == terminal::InputEvent::Kind::Key && e.code == 3) throw ProgramExit{EXIT_ON_INTERRUPT};
      events_.clear();
      return false;
    }
    for (const auto& e : events_) {
      switch (e.kind) {
        case terminal::InputEvent::Kind::Key:
          if (e.code == CTRL_L) terminal_->repaint();  // the key still reaches the program
          push_key(e.code);
          break;
        case terminal::InputEvent::Kind::Extended: push_extended_key(e.code); break;
        case terminal::InputEvent::Kind::Mouse:
          if (!mouse_present()) break;
          // Motion with the same buttons replaces motion not yet shown.
          if (pointer_queue_.size() > 1 && pointer_queue_.back().buttons == e.buttons &&
              pointer_queue_[pointer_queue_.size() - 2].buttons == e.buttons)
            pointer_queue_.back() = e;
          else
            pointer_queue_.push_back(e);
          break;
      }
    }
    send_pointer();
    return !events_.empty();
  }

  // The program reads the pointer once per poll, so a press and its release
  // that came in one read are handed over one per wait: no click is lost.
  bool send_pointer() {
    if (pointer_sent_ || pointer_queue_.empty()) return false;
    const auto e = pointer_queue_.front();
    pointer_queue_.pop_front();
    set_mouse(e.column, e.row, e.buttons);
    buttons_down_ = e.buttons;
    pointer_sent_ = true;
    return true;
  }

  // At most about 60 flushes a second, with a small burst allowance.
  void try_flush() {
    const std::uint64_t now = micros();
    tokens_ = std::min(FLUSH_BURST, tokens_ + static_cast<double>(now - token_us_) * FLUSHES_PER_SECOND / 1e6);
    token_us_ = now;
    if (tokens_ < 1.0) {
      flush_due_ = true;
      flush_at_us_ = now + static_cast<std::uint64_t>((1.0 - tokens_) * 1e6 / FLUSHES_PER_SECOND) + 1;
      return;
    }
    flush_due_ = false;
    last_flush_us_ = now;
    if (terminal_->flush()) tokens_ -= 1.0;
  }

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Terminal* terminal_ = nullptr;
  terminal::InputDecoder decoder_;
  std::vector<terminal::InputEvent> events_;
  std::deque<terminal::InputEvent> pointer_queue_;
  bool pointer_sent_ = false;  // a pointer state went to the machine since the last wait
  unsigned buttons_down_ = 0;   // the buttons of the pointer state the machine has last
  double tokens_ = FLUSH_BURST;
  std::uint64_t token_us_ = 0;
  bool flush_due_ = false;
  std::uint64_t flush_at_us_ = 0;
  std::uint64_t last_flush_us_ = 0;
  std::uint64_t polled_us_ = 0;  // when a poll last looked at the terminal
};

}  // namespace

int run_in_terminal(const Config& config, const std::function<void()>& program) {
  TerminalHost host;
  // The adapters are opened first, before the screen is touched, so that a bad
  // one is reported on the user's own screen whatever the terminal is.
  if (!start_or_report(config, host)) return 2;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO})
    if (!::isatty(fd)) {
      stop();
      std::fprintf(stderr, "velkora: standard %s is not a terminal\n", fd == STDIN_FILENO ? "input" : "output");
      return 2;
    }
  Terminal terminal;
  if (!terminal.open(config.no_color)) {
    stop();
    return 2;
  }
  host.attach(terminal);
  set_mouse_present(terminal.mouse());
  int code = 0;
  try {
    program();
  } catch (const ProgramExit& e) {
    code = e.code;
    host.take_last_release();
  } catch (...) {
    stop();
    terminal.close(1);
    throw;
  }
  stop();
  terminal.close(code);
  return code;
}

}  // namespace platform
