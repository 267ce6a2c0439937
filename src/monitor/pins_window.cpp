// SPDX-License-Identifier: MIT
// The pins window: the 25 pins of the watched port's connector with their
// names, directions, inversion and live levels; one-key toggles of the output
// pins, patterns on the outputs, the data direction and the loopback self-test.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "controls/button.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "machine/machine.hpp"
#include "monitor/pins_port.hpp"
#include "monitor/velkora.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/text.hpp"
#include "common/cp866.hpp"
#include "common/hex.hpp"
#include "pins/pattern.hpp"
#include "pins/selftest.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace monitor {

namespace {

// Shows the connector's 25 pins and lets keys, buttons and mouse clicks drive the output ones.
// run() opens the window and polls: a turn steps a running pattern, redraws once the refresh
// period is over, then acts on the input. Toggling a pin, switching the direction and starting a
// pattern first read the registers afresh, because the byte to write is worked out from them;
// after a write, refresh() reads the port back and redraws. The pattern, the test report, the
// selection and the rate live in the window object between turns.
constexpr byte HELP_TOPIC = 9;
constexpr std::int16_t TEST = 1, DIRECTION = 2, HELP = 3, LEAVE = 4;  // the buttons' numbers

// The window and its two columns of pins: pins 1 … 13 on the left, 14 … 25 on
// the right, each one row of CELL_WIDTH cells.
constexpr byte X1 = 2, Y1 = 2, X2 = 78, Y2 = 23;
// Pins 1 to 13 fill rows 4 to 16, so the direction text on row 17 follows directly. With 31 cells
// a column spans 4 to 34 or 44 to 74, inside the frame at 2 and 78.
constexpr byte LEFT_X = 4, RIGHT_X = 44, HEADER_Y = 3, FIRST_PIN_Y = 4;
constexpr int CELL_WIDTH = 31;
constexpr byte DIRECTION_Y = 17, PATTERN_Y = 18, VERDICT_Y = 19, BUTTON_Y = 21;  // the verdict has rows 19 and 20
constexpr byte GREY = 7, GREEN = 2, BLACK = 0, WHITE = 15, YELLOW = 14, DARK_GREY = 8;

// The rates the + and - keys step through.
constexpr std::array<std::uint32_t, 10> RATES{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
// Ties the ends of the table to the library's limits: changing one without the other stops the
// build.
static_assert(RATES.front() == pins::MIN_RATE_HZ && RATES.back() == pins::MAX_RATE_HZ);

// Every text of the window, in the language in use.
struct Texts {
  catalogue::Text title = TR("pins:40", " Выводы разъема LPT%1 ");
  catalogue::Text help_line = TR("pins:80", " F1 Помощь F2 Бег.1 F3 Бег.0 F4 Счет F5 Меандр +/- Частота F6 Вход F7 Тест");
  catalogue::Text number = TR("pins", "№"), signal = TR("pins", "Сигнал"), direction = TR("pins", "Напр."),
                  inverted = TR("pins", "Инв"), level = TR("pins", "Ур"), test = TR("pins", "Тест");
  catalogue::Text out = TR("pins", "вых"), in = TR("pins", "вх"), in_out = TR("pins", "вх/вых"),
                  ground = TR("pins", "общ"), inv = TR("pins", "инв");
  catalogue::Text data_out = TR("pins:50", " Данные: выход (F6 - на вход)");
  catalogue::Text data_in = TR("pins:50", " Данные: вход, уровни задает устройство (F6)");
  catalogue::Text rate = TR("pins:24", "Частота: %1 Гц (+/-)");
  catalogue::Text no_pattern = TR("pins:75", " Шаблон: нет (F2 - F5)");
  catalogue::Text pattern = TR("pins:75", " Шаблон: %1, задано %2 Гц, получено %3 Гц");
  // The first three name D0-D7 whatever pin is selected, because those patterns run without a
  // target pin; only the square wave fills in a pin.
  catalogue::Text walking_one = TR("pins:30", "бегущая 1 на D0-D7"), walking_zero = TR("pins:30", "бегущий 0 на D0-D7"),
                  counter = TR("pins:30", "двоичный счетчик на D0-D7"), square = TR("pins:30", "меандр на %1");
  catalogue::Text not_tested = TR("pins:75", " Проверка заглушкой: F7");
  catalogue::Text all_pass = TR("pins:150", " Заглушка: все %1 линий исправны");
  catalogue::Text no_plug = TR("pins:150", " Заглушки нет: входы не следуют за выходами, порт отвечает %1");
  catalogue::Text like_printer = TR("pins:60", "как принтер"), like_nothing = TR("pins:60", "как порт без устройства"),
                  like_no_port = TR("pins:60", "как отсутствующий порт (все регистры FFh)"),
                  like_status = TR("pins:60", "состоянием %1h");
  catalogue::Text failing = TR("pins:150", " Заглушка: %1");
  // verdict_text() picks one of these per failing line, joins them with "; " and puts the result
  // into the text above.
  catalogue::Text stuck0_long = TR("pins:60", "%1 залип в 0"), stuck1_long = TR("pins:60", "%1 залип в 1"),
                  shorted_long = TR("pins:60", "%1 замкнут с %2"), wrong_long = TR("pins:60", "%1 не следует за %2");
  catalogue::Text pin = TR("pins:20", "%1 (конт. %2)");
  // These marks go into a field of four characters in draw_pin(), which cuts anything longer.
  catalogue::Text pass = TR("pins", "ок"), stuck0 = TR("pins", "=0"), stuck1 = TR("pins", "=1"),
                  shorted = TR("pins", "КЗ"), wrong = TR("pins", "нет");
  catalogue::Text refuse_input = TR("pins:80", " %1 - вход: его уровень задает устройство");
  catalogue::Text refuse_data_input = TR("pins:80", " %1: линии данных работают на вход (F6 - на выход)");
  catalogue::Text refuse_ground = TR("pins:80", " Контакт %1 - общий провод");
  catalogue::Text failed = TR("pins:80", "LPT%1: устройство недоступно");
  catalogue::Text button_test = TR("pins", "  ~Тест  "), button_direction = TR("pins", " ~Направление "),
                  button_help = TR("pins", "  ~Помощь  "), button_leave = TR("pins", "  ~Выход  ");
};
const Texts TEXT;

using catalogue::fill;

// Returns exactly width characters: short text gains blanks and long text loses its tail. Rows
// rewritten in place therefore leave no remains of a longer predecessor.
std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// "nACK (конт. 10)".
std::string pin_name(const pins::Pin& p) { return fill(TEXT.pin, {p.name, windos::LST(p.number)}); }

// Two decimals below 100 and one from there on: 9.987 gives "9.99", 250 gives "250.0".
std::string rate_text(double hz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, hz < 100 ? "%.2f" : "%.1f", hz);
  return buf;
}

// regs_ is the last full reading. The drawing methods take their levels from it and do not touch
// the port, so a written level appears only after the next refresh().
class PinsWindow {
 public:
  // The base address is copied here and stays fixed for the life of the window.
  PinsWindow() : port_(lpt::PORT_ADRES) {}
  void run();

 private:
  // Where pin n stands: its column and row.
  static byte column_of(int n) { return n <= 13 ? LEFT_X : RIGHT_X; }
  // Pin 13 lands on row 16, pin 14 starts again on row 4 and pin 25 ends on row 15.
  static byte row_of(int n) { return static_cast<byte>(FIRST_PIN_Y + (n <= 13 ? n - 1 : n - 14)); }
  // The pin at a screen cell, 0 if none.
  static int pin_at(int x, int y);

  void draw_header() const;
  void draw_pin(int n) const;
  void draw_status() const;
  void refresh();
  void select(int n);
  void toggle();
  void refuse(const pins::Pin& p, pins::Refusal why);
  void switch_direction();
  void start_or_stop(pins::PatternKind kind);
  void step_pattern();
  void change_rate(int by);
  void selftest();
  std::string verdict_text() const;
  bool key();

  WatchedPort port_;
  pins::Registers regs_{};
  int selected_ = 2;  // D0
  std::size_t rate_ = 3;  // 10 Hz
  // Empty while no pattern runs. A new pattern or a new rate replaces the object instead of
  // altering it.
  std::optional<pins::Pattern> pattern_;
  // Empty until the first test, then kept through refreshes and pin changes until the next test
  // replaces it.
  std::optional<pins::SelftestReport> report_;
  std::int32_t refreshed_ = 0;  // TIMER at the last refresh
  bool message_shown_ = false;  // row 25 holds a refusal, not the help line
};

// Uses the same column_of() and row_of() as the drawing, so clicks and picture cannot drift apart.
// Column 34 on row 4 is pin 1, column 35 belongs to no pin, and neither does row 16 on the right.
int PinsWindow::pin_at(int x, int y) {
  for (int n = 1; n <= 25; ++n)
    if (y == row_of(n) && x >= column_of(n) && x < column_of(n) + CELL_WIDTH) return n;
  return 0;
}

void PinsWindow::draw_header() const {
  windos::SETATR(BLACK, GREY);
  std::string h(CELL_WIDTH, ' ');
  // Overwrites blanks in place, so the row keeps its 31 characters only while the captions fit.
  // The positions match the fields that draw_pin() builds; a change there has to be repeated here.
  const auto put = [&h](std::size_t at, std::string_view s) { h.replace(at, s.size(), s); };
  put(2, TEXT.number);
  put(4, TEXT.signal);
  put(12, TEXT.direction);
  put(19, TEXT.inverted);
  put(23, TEXT.level);
  put(26, TEXT.test);
  windos::WRITEABS(LEFT_X, HEADER_Y, h);
  windos::WRITEABS(RIGHT_X, HEADER_Y, h);
}

// Draws from regs_, selected_ and report_ alone, so one pin can be repainted without a port
// access.
void PinsWindow::draw_pin(int n) const {
  const pins::Pin& p = pins::pin(n);
  const bool ground = p.reg == pins::Reg::NONE, chosen = n == selected_;
  std::string_view dir;
  switch (pins::direction(p, regs_.data_input())) {
    case pins::Direction::OUT: dir = TEXT.out; break;
    case pins::Direction::IN: dir = TEXT.in; break;
    case pins::Direction::IN_OUT: dir = TEXT.in_out; break;
    case pins::Direction::NONE: dir = TEXT.ground; break;
  }
  std::string_view test;
  // Results are matched by the address of the pin, so the report has to point at the very objects
  // pins::pin() returns. A pin without a result keeps a blank field.
  if (report_)
    for (const pins::LineResult& r : report_->lines)
      if (r.line == &p) switch (r.outcome) {
          case pins::LineOutcome::PASS: test = TEXT.pass; break;
          case pins::LineOutcome::STUCK_0: test = TEXT.stuck0; break;
          case pins::LineOutcome::STUCK_1: test = TEXT.stuck1; break;
          case pins::LineOutcome::SHORTED: test = TEXT.shorted; break;
          case pins::LineOutcome::NOT_FOLLOWING: test = TEXT.wrong; break;
        }
  std::string cell = " ";
  cell += n < 10 ? " " + windos::LST(n) : windos::LST(n);
  cell += " " + padded(std::string(p.name), 7) + " " + padded(std::string(dir), 6) + " " +
          padded(p.inverted ? std::string(TEXT.inv) : std::string(), 3) + "  ";
  // The fields so far add up to 1+2+1+7+1+6+1+3+2 = 24. The level, a blank, four characters of
  // test mark and a last blank bring the cell to 31, which is CELL_WIDTH. Taking the offset from
  // the string keeps the second write below on the level if a width changes.
  const std::size_t level_at = cell.size();
  cell += ground ? " " : windos::LST(pins::level(p, regs_));
  cell += " " + padded(std::string(test), 4) + " ";
  const byte x = column_of(n), y = row_of(n);
  const byte bg = chosen ? GREEN : GREY;
  windos::SETATR(chosen ? WHITE : ground ? DARK_GREY : BLACK, bg);
  windos::WRITEABS(x, y, cell);
  // A high level is bright (bold without colours), a low one plain.
  if (!ground) {
    const bool high = pins::level(p, regs_) != 0;
    // SETATR sets the colours for the writes that follow, so a level with its own colour needs a
    // second write over the finished cell.
    windos::SETATR(high ? (chosen ? YELLOW : WHITE) : BLACK, bg);
    windos::WRITEABS(static_cast<byte>(x + level_at), y, cell.substr(level_at, 1));
  }
}

// Needs a report: report_ is dereferenced unchecked, and draw_status() asks for it before calling.
std::string PinsWindow::verdict_text() const {
  const pins::SelftestReport& r = *report_;
  switch (r.verdict) {
    case pins::Verdict::PASS: return fill(TEXT.all_pass, {windos::LST(static_cast<std::int32_t>(r.lines.size()))});
    case pins::Verdict::NO_PLUG:
      switch (r.likeness) {
        case pins::Likeness::PRINTER: return fill(TEXT.no_plug, {TEXT.like_printer});
        case pins::Likeness::NOTHING_PLUGGED: return fill(TEXT.no_plug, {TEXT.like_nothing});
        case pins::Likeness::NO_PORT: return fill(TEXT.no_plug, {TEXT.like_no_port});
        // Any other likeness quotes the status byte itself: 0x7F first becomes "состоянием 7Fh",
        // and that goes into the sentence.
        default: return fill(TEXT.no_plug, {fill(TEXT.like_status, {hex::BYTETOHEX(r.status)})});
      }
    case pins::Verdict::FAIL: break;
  }
  std::string lines;
  for (const pins::LineResult& l : r.lines) {
    if (l.outcome == pins::LineOutcome::PASS) continue;
    if (!lines.empty()) lines += "; ";
    const std::string name = pin_name(*l.line);
    switch (l.outcome) {
      case pins::LineOutcome::STUCK_0: lines += fill(TEXT.stuck0_long, {name}); break;
      case pins::LineOutcome::STUCK_1: lines += fill(TEXT.stuck1_long, {name}); break;
      // A shorted line must carry the other pin, and a line that does not follow must carry its
      // partner, since both pointers are dereferenced here.
      case pins::LineOutcome::SHORTED: lines += fill(TEXT.shorted_long, {name, pin_name(*l.other)}); break;
      default: lines += fill(TEXT.wrong_long, {name, pin_name(*l.partner)}); break;
    }
  }
  return fill(TEXT.failing, {lines});
}

void PinsWindow::draw_status() const {
  // 78 - 2 - 1 = 75 characters, columns 3 to 77, so a padded row fills the inside of the frame
  // without touching it.
  constexpr std::size_t WIDTH = X2 - X1 - 1;
  windos::SETATR(BLACK, GREY);
  std::string dir(regs_.data_input() ? TEXT.data_in : TEXT.data_out);
  // Has to come before the rate, which shares this row: the padding would wipe it out.
  windos::WRITEABS(X1 + 1, DIRECTION_Y, padded(dir, WIDTH));
  std::string pattern;
  if (!pattern_) {
    pattern = TEXT.no_pattern;
  } else {
    std::string what;
    switch (pattern_->kind()) {
      case pins::PatternKind::WALKING_ONE: what = TEXT.walking_one; break;
      case pins::PatternKind::WALKING_ZERO: what = TEXT.walking_zero; break;
      case pins::PatternKind::COUNTER: what = TEXT.counter; break;
      case pins::PatternKind::SQUARE: what = fill(TEXT.square, {pin_name(*pattern_->target())}); break;
    }
    pattern = fill(TEXT.pattern, {what, windos::LST(static_cast<std::int32_t>(pattern_->rate_hz())),
                                  rate_text(pattern_->reached_hz())});
  }
  windos::WRITEABS(X1 + 1, PATTERN_Y, padded(pattern, WIDTH));
  // The rate the next pattern takes, at the right end of the direction's row.
  const std::string rate = fill(TEXT.rate, {windos::LST(static_cast<std::int32_t>(RATES[rate_]))}) + " ";
  // Aligned to the right: a text of 21 characters starts at column 57 and ends at 77, just inside
  // the frame.
  windos::WRITEABS(static_cast<byte>(X2 - rate.size()), DIRECTION_Y, rate);
  // The verdict on two rows, broken at a blank.
  std::string verdict = report_ ? verdict_text() : std::string(TEXT.not_tested);
  // The search for a blank starts at index 75, so a blank right there still allows a full first
  // row. A blank at index 0 is the text's own indent; breaking there would leave the first row
  // empty, so it does not count.
  std::size_t cut = verdict.size();
  if (cut > WIDTH) {
    cut = verdict.rfind(' ', WIDTH);
    if (cut == std::string::npos || cut == 0) cut = WIDTH;
  }
  windos::WRITEABS(X1 + 1, VERDICT_Y, padded(verdict.substr(0, cut), WIDTH));
  // The blank put in front indents the continuation like the first row. What does not fit on this
  // second row is not shown.
  windos::WRITEABS(X1 + 1, VERDICT_Y + 1, padded(cut < verdict.size() ? " " + verdict.substr(cut + 1) : "", WIDTH).substr(0, WIDTH));
}

void PinsWindow::refresh() {
  // Comes first because both drawing steps below work from this reading.
  regs_ = port_.read_all();
  for (int n = 1; n <= 25; ++n) draw_pin(n);
  draw_status();
  // Stamped after the drawing, and also when an action caused the refresh, so the next periodic
  // one is counted from here.
  refreshed_ = static_cast<std::int32_t>(platform::TIMER());
  // A device that failed reads FFh from then on: row 25 says so, as in the main window.
  if (platform::port_failed(lpt::PORT_NOMER)) {
    windos::HELPIN25(fill(TEXT.failed, {windos::LST(lpt::PORT_NOMER)}));
    // Lets the next key bring the help line back; while the failure lasts, the following refresh
    // puts the notice up again.
    message_shown_ = true;
  }
}

void PinsWindow::select(int n) {
  const int old = selected_;
  // Must change before the two calls, because draw_pin() compares with selected_ to choose the
  // colours. The old pin loses its highlight only by being redrawn.
  selected_ = n;
  draw_pin(old);
  draw_pin(n);
}

void PinsWindow::refuse(const pins::Pin& p, pins::Refusal why) {
  std::string line;
  switch (why) {
    case pins::Refusal::INPUT: line = fill(TEXT.refuse_input, {pin_name(p)}); break;
    case pins::Refusal::DATA_INPUT: line = fill(TEXT.refuse_data_input, {pin_name(p)}); break;
    // Takes what the two cases above leave, the ground contacts, which are named by number alone.
    default: line = fill(TEXT.refuse_ground, {windos::LST(p.number)}); break;
  }
  windos::BEEP();
  windos::HELPIN25(line);
  message_shown_ = true;
}

void PinsWindow::toggle() {
  const pins::Pin& p = pins::pin(selected_);
  // The last reading may be old, and a running pattern may have written since. A port write
  // replaces a whole register, so a stale copy would put its other bits back to old levels.
  regs_ = port_.read_all();
  if (const auto w = pins::toggle(p, regs_)) {
    port_.write(*w);
    refresh();
  } else {
    // Relies on the library refusing here exactly when toggle() yields no write.
    refuse(p, pins::toggle_refusal(p, regs_.data_input()));
  }
}

void PinsWindow::switch_direction() {
  regs_ = port_.read_all();
  // The switch reverses what the port says now, not what was last drawn. A pattern without a
  // target drives the data lines and ends when they become inputs; a square wave on a control pin
  // goes on.
  const bool input = !regs_.data_input();
  // Reading in, the data lines are no outputs: a pattern on them stops.
  if (input && pattern_ && (!pattern_->target() || pattern_->target()->reg == pins::Reg::DATA)) pattern_.reset();
  port_.write(pins::set_data_input(regs_, input));
  refresh();
}

void PinsWindow::start_or_stop(pins::PatternKind kind) {
  // The same key stops its own pattern, even if another pin has been selected since: a square wave
  // is moved by stopping it and starting it again. A different kind replaces the running one
  // further down.
  if (pattern_ && pattern_->kind() == kind) {
    pattern_.reset();  // the lines stay as the last step set them
    refresh();
    return;
  }
  regs_ = port_.read_all();
  const pins::Pin& p = pins::pin(selected_);
  const bool on_data = kind != pins::PatternKind::SQUARE;
  // Pin 2, D0, answers for all the data lines, since they change direction together. The square
  // wave depends on the selected pin instead.
  const pins::Pin& checked = on_data ? pins::pin(2) : p;
  // Checked before pattern_ is touched, so a refusal leaves a running pattern of another kind
  // going.
  if (const pins::Refusal why = pins::toggle_refusal(checked, regs_.data_input()); why != pins::Refusal::OK) {
    refuse(checked, why);
    return;
  }
  // Microseconds times 1000 gives nanoseconds, the unit next_ns() is compared in. A null target
  // stands for the data lines as a whole.
  pattern_.emplace(kind, RATES[rate_], platform::host_micros() * 1000, on_data ? nullptr : &p);
  // Stepping before the refresh lets the first drawing show the first step if it is already due.
  step_pattern();
  refresh();
}

void PinsWindow::step_pattern() {
  if (!pattern_) return;
  const std::uint64_t now = platform::host_micros() * 1000;
  // Calling too early costs nothing, so the main loop can call this on every turn.
  if (now < pattern_->next_ns()) return;
  // A working copy: regs_ stays the reading that is on the screen until the next refresh.
  pins::Registers r = regs_;
  // The square wave changes one bit of its register as the register is now.
  if (const pins::Pin* t = pattern_->target()) {
    // Reads just the one register it is about to change, so bits toggled since the last refresh
    // survive the step.
    const std::uint8_t b = port_.read(t->reg_offset());
    (t->reg == pins::Reg::DATA ? r.data : r.control) = b;
  }
  if (const auto w = pattern_->due(now, r)) port_.write(*w);
}

void PinsWindow::change_rate(int by) {
  // Signed arithmetic: stepping down from index 0 gives -1 and is caught below, where an unsigned
  // index would wrap to a huge number.
  const int next = static_cast<int>(rate_) + by;
  if (next < 0 || next >= static_cast<int>(RATES.size())) {
    windos::BEEP();
    return;
  }
  rate_ = static_cast<std::size_t>(next);
  // A running pattern goes on at the new rate.
  if (pattern_) {
    // Kind and target are copied out first because emplace() destroys the old pattern before it
    // builds the new one.
    const pins::PatternKind kind = pattern_->kind();
    const pins::Pin* target = pattern_->target();
    pattern_.emplace(kind, RATES[rate_], platform::host_micros() * 1000, target);
    step_pattern();
  }
  refresh();
}

void PinsWindow::selftest() {
  // The pattern is dropped, not paused, so it cannot write over the lines after the test; its key
  // starts it again.
  pattern_.reset();
  report_ = pins::run_selftest(port_);
  refresh();
}

// Handles the key of this poll; false when it closes the window.
bool PinsWindow::key() {
  if (!akm::KPRESS) return true;
  // Done before the key acts, so a refusal caused by this same key stays on row 25.
  if (message_shown_) {
    windos::HELPIN25(TEXT.help_line);
    message_shown_ = false;
  }
  if (!akm::KSTAT.DDB) {
    // '=' and '_' share keys with '+' and '-' on the usual layout, so Shift makes no difference.
    if (akm::KSTAT.SCAN == '+' || akm::KSTAT.SCAN == '=') change_rate(1);
    if (akm::KSTAT.SCAN == '-' || akm::KSTAT.SCAN == '_') change_rate(-1);
    return true;
  }
  switch (akm::KSTAT.DD) {
    case akm::DD_ESC: return false;
    // Only leaves the number for run(), which handles the key and the help button in one place.
    case akm::DD_F1: akm::MESSAGE = HELP; break;
    case akm::DD_F2: start_or_stop(pins::PatternKind::WALKING_ONE); break;
    case akm::DD_F3: start_or_stop(pins::PatternKind::WALKING_ZERO); break;
    case akm::DD_F4: start_or_stop(pins::PatternKind::COUNTER); break;
    case akm::DD_F5: start_or_stop(pins::PatternKind::SQUARE); break;
    case akm::DD_F6: switch_direction(); break;
    case akm::DD_F7: selftest(); break;
    case akm::DD_ENTER:
    case akm::DD_SPACE: toggle(); break;
    // Up and Down go along a row of the connector, Left and Right across to the other row.
    case akm::DD_UP: select(selected_ == 1 ? 13 : selected_ == 14 ? 25 : selected_ - 1); break;
    // Wraps within the row of the connector: 13 goes to 1 and 25 to 14.
    case akm::DD_DOWN: select(selected_ == 13 ? 1 : selected_ == 25 ? 14 : selected_ + 1); break;
    case akm::DD_LEFT:
    // Pin 13 has nothing opposite: 13 + 13 = 26 is held at 25. Going back from there gives 12, not
    // 13.
    case akm::DD_RIGHT: select(selected_ <= 13 ? std::min(selected_ + 13, 25) : selected_ - 13); break;
    // Runs through both rows: 24 % 25 + 1 is 25, and 25 % 25 + 1 is 1.
    case akm::DD_TAB: select(selected_ % 25 + 1); break;
    case akm::DD_SHIFTTAB: select(selected_ == 1 ? 25 : selected_ - 1); break;
    case akm::DD_HOME: select(1); break;
    case akm::DD_END: select(25); break;
    default: break;
  }
  return true;
}

void PinsWindow::run() {
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(X1, Y1, X2, Y2, WHITE, GREY, fill(TEXT.title, {windos::LST(lpt::PORT_NOMER)}), 1, true);
  // Row 25 lies below this window, which ends at row 23, so it is saved separately, before the
  // help line overwrites it.
  windos::PBUF row25 = windos::SAVEWINDOW(1, 25, 80, 25);
  windos::HELPIN25(TEXT.help_line);
  const auto make_button = [](byte x, std::string_view caption, std::int16_t n) {
    return button::TBUTTON(x, BUTTON_Y, 0, 15, 14, 0, 2, caption, n);
  };
  button::TBUTTON B1 = make_button(8, TEXT.button_test, TEST);
  button::TBUTTON B2 = make_button(24, TEXT.button_direction, DIRECTION);
  button::TBUTTON B3 = make_button(44, TEXT.button_help, HELP);
  button::TBUTTON B4 = make_button(62, TEXT.button_leave, LEAVE);
  const std::array<windos::TCONTROL*, 4> buttons{&B1, &B2, &B3, &B4};
  akm::ACTIVNOMER = 0;  // no button has the focus: the keys move along the pins
  draw_header();
  refresh();
  // Must run on the way out, since it is what puts the saved row back before the window closes.
  const auto leave = [&] {
    windos::RESTOREWINDOW(1, 25, 80, 25, row25);
    leave_tool(W);
  };
  for (;;) {
    // Cleared on each turn; otherwise the last button's number would trigger its action again.
    akm::MESSAGE = 0;
    // Nothing changes without input but the next refresh (while the main
    // window's display runs) and the next step of a pattern.
    if (WORK) platform::idle_until(static_cast<std::uint32_t>(std::int64_t{refreshed_} + ZD + 1));
    // Rounds up: 1,500,001 ns becomes 1501 µs. Waking at 1500 would find the step not yet due.
    if (pattern_) platform::idle_until_micros((pattern_->next_ns() + 999) / 1000);  // not a microsecond early
    akm::ANKM();
    platform::idle_until_input();
    // Comes before the refresh so that a redraw on this turn already shows the new step.
    step_pattern();
    const auto now = static_cast<std::int32_t>(platform::TIMER());
    // The second test covers a timer that starts again from a lower value; without it the display
    // would stand still until the old count was reached. With WORK off, only actions redraw.
    if (WORK && (now > refreshed_ + ZD || now < refreshed_)) refresh();
    for (windos::TCONTROL* c : buttons) c->MENEDGER();
    if (W.TESTCLOSE()) akm::MESSAGE = LEAVE;
    if (akm::MPRESS && akm::MSTAT.CLICK && akm::MSTAT.K1) {
      if (const int n = pin_at(akm::MSTAT.X, akm::MSTAT.Y); n != 0) {
        // The click selects first because toggle() acts on selected_.
        select(n);
        toggle();
      }
    }
    // Has to precede the switch, since F1 sets MESSAGE inside key(). A closing key overrides a
    // button pressed on the same turn.
    if (!key()) akm::MESSAGE = LEAVE;
    switch (akm::MESSAGE) {
      case TEST: selftest(); break;
      case DIRECTION: switch_direction(); break;
      case HELP:
        help::HELPING(HELP_TOPIC);
        W.GOTOW();
        windos::HELPIN25(TEXT.help_line);
        for (windos::TCONTROL* c : buttons) c->DRAW();
        break;
      case LEAVE: leave(); return;
      default: break;
    }
    // Set again so that the next poll starts without a focused button, whatever the handlers did.
    akm::ACTIVNOMER = 0;
  }
}

}  // namespace

// Returns when the window is closed. The object is new on each call, so the selection, the rate
// and the report start from their defaults.
void pins_window() {
  PinsWindow window;
  window.run();
}

}  // namespace monitor
