// SPDX-License-Identifier: MIT
// The main body: the command line, the splash, the main window with its menu,
// and the main loop that keeps the register panel and the live trace moving.
#include "monitor/velkora.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/text.hpp"
#include "controls/button.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

#ifndef VELKORA_VERSION
#define VELKORA_VERSION "0"
#endif

namespace monitor {

namespace {

constexpr std::int16_t MENU_MSG = 100;
constexpr byte MENU_COLUMN = 65;
constexpr byte MENU_TOP = 3;  // item k stands on row MENU_TOP + k

using asking::MenuItem;

constexpr std::array<MenuItem, 11> MENU{{
    {TR("main", " Сброс    F2 "), TR("main:80", " F2 | Очистить экран \"осцилографа\" ")},
    {TR("main", " ~Стоп        "), TR("main:80", " Остановить изображение на длительное время")},
    {TR("main", " Р~едактор F3 "), TR("main:80", " F3 | Изменяет состояние линий порта путем прямого обращения к адаптеру ")},
    {TR("main", " С~троб       "), TR("main:80", " Выдать строб стандартной длинны на линию Strobe ")},
    {TR("main", " ~АРС      F4 "), TR("main:80", " F4 | Анализатор Реакции на Строб ")},
    {TR("main", " ~Управление  "), TR("main:80", " Передать введенный набор байт или управляющие коды ")},
    {TR("main", " ~INT 17h     "), TR("main:80", " Вызов трассировщика прерывания обслуживания принтера ")},
    {TR("main", " ~Настройки   "), TR("main:80", " Настройка параметров программы ")},
    {TR("main", " ~Информация  "), TR("main:80", " Вывод информации о адресах портов ")},
    {TR("main", " ~Помощь   F1 "), TR("main:80", " F1 | Описание программы и инструкции по работе с ней")},
    {TR("main", " ~Выход  ESC  "), TR("main:80", " ESC | Завершение работы с программой ")},
}};

// Item 2 after a stop or a start; without a hot-key marker.
constexpr MenuItem ITEM_STOP{TR("main", " Стоп        "), TR("main:80", " Остановить изображение на длительное время")};
constexpr MenuItem ITEM_START{TR("main", " Пуск        "), TR("main:80", " Запустить остановленный \"осцилограф\"")};

void set_item(std::size_t k, const MenuItem& item) {
  A.SETASK(MENU_COLUMN, static_cast<byte>(MENU_TOP + k), item.caption, item.help,
           static_cast<asking::word>(k));
}

// Text cut into lines of at most width characters at its blanks (a word longer
// than a line is cut where the line ends).
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t take = std::min(width, text.size());
    if (take < text.size()) {
      const std::size_t blank = text.substr(0, take + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) take = blank;
    }
    lines.emplace_back(text.substr(0, take));
    text.remove_prefix(take);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

// A box at start: the headline, then the text (wrapped), then OK.
void notice_box(const std::string& title, std::string_view headline, const std::string& text_utf8) {
  static constexpr byte X1 = 3, X2 = 77, TEXT_X = X1 + 2, WIDTH = X2 - X1 - 3;  // a blank column each side
  const std::vector<std::string> lines = wrapped(cp866::from_utf8(text_utf8), WIDTH);
  const auto rows = static_cast<byte>(std::min<std::size_t>(lines.size(), 14));
  const auto Y1 = static_cast<byte>((25 - (rows + 7)) / 2 + 1);
  const auto Y2 = static_cast<byte>(Y1 + rows + 6);
  windos::TWINWD box;
  box.OPEN(X1, Y1, X2, Y2, 15, 4, title, 1, true);
  windos::SETATR(15, 4);
  windos::WRITEABS(X1 + 1, Y1, "════"_cp);  // no close mark: OK is the one way on
  windos::SETATR(14, 4);
  windos::WRITEABS(TEXT_X, static_cast<byte>(Y1 + 1), headline);
  windos::SETATR(15, 4);
  for (byte i = 0; i < rows; ++i) windos::WRITEABS(TEXT_X, static_cast<byte>(Y1 + 3 + i), lines[i]);
  button::WAITBUTTON(36, static_cast<byte>(Y2 - 2), 0, 15, 14, 0, 2, TR("notice", "   ~OK   "));
  box.CLOSEW();
  windos::SETCURSV(windos::CURT::OFF);
  windos::CLRKEYBUF();
}

// Before the splash: each port whose detected device could not be opened (it
// is simulated now), with the text --ports gives, and each warning about an
// opened port, in a box of its own.
void port_notices() {
  for (unsigned n = 1; n <= 4; ++n) {
    const std::string why = platform::replaced_device(n);
    if (why.empty()) continue;
    notice_box(catalogue::fill(TR("notice:30", " Порт LPT%1 недоступен "), {windos::LST(static_cast<std::int32_t>(n))}),
               TR("notice:71", "Устройство порта не открылось, вместо него работает имитация:"),
               "LPT" + std::to_string(n) + ": cannot be opened: " + why + "; the program uses " +
                   platform::adapter_name(n) + " instead");
  }
  for (const std::string& warning : platform::port_warnings())
    notice_box(std::string(TR("notice:10", " Внимание ")), TR("notice:71", "Порт открыт, но о нем нужно знать:"), warning);
}

// The start-up splash: the title on a yellow-on-red caption, no close mark,
// two lines about the program and an OK button.
void ZAST() {
  static constexpr std::string_view TITLE = "  VELKORA  "_cp;
  static constexpr byte X1 = 19, Y1 = 6, X2 = 61, Y2 = 14;
  windos::TWINWD Z;
  Z.OPEN(X1, Y1, X2, Y2, 15, 7, TITLE, 1, true);
  // The title's first column, as the frame centres it.
  const byte title_x = static_cast<byte>(X1 + 1 + ((X2 - X1) - static_cast<int>(TITLE.size())) / 2);
  windos::PUTNCHARATR(title_x, Y1, 0x4E, static_cast<byte>(TITLE.size()), windos::COORD::A);
  windos::WRITEABS(20, Y1, "════"_cp);
  windos::SETCURSV(windos::CURT::OFF);
  windos::SETATR(0, 7);
  std::string title;  // appended to, not built from a literal: clang 14 crashes on that
  title += "VELKORA "_cp;
  title += VELKORA_VERSION;
  title += TR("splash", " - монитор порта LPT");
  windos::CENTERWRITE(2, title);
  windos::CENTERWRITE(4, platform::entry_caption(lpt::PORT_NOMER, X2 - X1 - 1));
  button::WAITBUTTON(36, 12, 0, 15, 14, 0, 2, TR("splash", "   ~OK   "));
  Z.CLOSEW();
  windos::SETCURSV(windos::CURT::OFF);
  windos::CLRKEYBUF();
}

// " Порт LPT1 "; for a port simulated because its device failed, that too:
// " Порт LPT1: имитация, /dev/parport0 недоступен ".
std::string main_title() {
  std::string title;  // appended to, not built from a literal: clang 14 crashes on that
  title += TR("main:9", " Порт LPT");
  title += windos::LST(lpt::PORT_NOMER);
  const std::string replaced = platform::replaced_device_text(lpt::PORT_NOMER, 60);
  if (!replaced.empty()) title += ": " + replaced;
  title += " ";
  return title;
}

// Item 1 and F2: empty traces, blank interior, menu drawn again.
void reset_traces() {
  clear_traces();
  windos::CLRWIND(15, 1);
  A.DRAW();
}

// Item 2: freezes or restarts the live display.
void stop_start() {
  WORK = !WORK;
  set_item(2, WORK ? ITEM_STOP : ITEM_START);
}

// One refresh: the registers read into the panel, and their sample added to the
// trace. A watched device that failed (it reads FFh from then on) is named on row 25.
void refresh() {
  // Asked first as well: a port found gone then reads FFh in this refresh already.
  platform::port_failed(lpt::PORT_NOMER);
  DRAW_REGS();
  DRAW_SOST();
  if (platform::port_failed(lpt::PORT_NOMER)) {
    std::string line;  // appended to, not built from a literal: clang 14 crashes on that
    line += "LPT"_cp;
    line += windos::LST(lpt::PORT_NOMER);
    line += TR("main:73", ": устройство недоступно");
    windos::HELPIN25(line);
  }
}

// Item 4: one pulse on STROBE, as long as one refresh, with a sample before,
// during and after it.
void strobe() {
  using lpt::PORT_ADRES;
  BB = lpt::GET_LPT_UPR(PORT_ADRES);
  refresh();
  lpt::set_strobe(PORT_ADRES, BB, true);
  refresh();
  lpt::set_strobe(PORT_ADRES, BB, false);
  refresh();
}

void do_item(std::int16_t item) {
  switch (item) {
    case 1: reset_traces(); break;
    case 2: stop_start(); break;
    case 3: EDT(); W.GOTOW(); break;
    case 4: strobe(); break;
    case 5: SPEEDOSCIL(); W.GOTOW(); break;
    case 6: UPRAWLENIE(); break;
    case 7: INT17TRASE(); break;
    case 8: SETUP(); break;
    case 9: INFO(); W.GOTOW(); break;
    case 10: help::HELPING(0); break;
    case 11: windos::ASKTOEXIT(); break;
    default: break;
  }
}

// More than ZD ticks since the last refresh; a counter that went backwards
// (the midnight restart of the tick count) counts as elapsed too.
bool refresh_due(std::int32_t now) {
  return static_cast<std::int64_t>(now) > static_cast<std::int64_t>(T) + ZD || now < T;
}

// The tick at which the next refresh falls due: now, when it is due already.
std::uint32_t next_refresh_tick() {
  const auto now = static_cast<std::int32_t>(platform::TIMER());
  if (refresh_due(now)) return static_cast<std::uint32_t>(now);
  return static_cast<std::uint32_t>(std::int64_t{T} + ZD + 1);
}

[[noreturn]] void main_loop() {
  for (;;) {
    akm::ACTIVNOMER = 1;
    akm::MESSAGE = 0;
    // Until its next refresh nothing in the main window changes without input,
    // so the poll may sleep that long; stopped, it sleeps until input.
    if (WORK) platform::idle_until(next_refresh_tick());
    akm::ANKM();
    platform::idle_until_input();  // a repaint pass did not sleep: a tool opened in this pass names its own
    A.MENEDGER();
    if (W.TESTCLOSE()) windos::ASKTOEXIT();
    DRAWCAPT();
    const auto now = static_cast<std::int32_t>(platform::TIMER());
    if (refresh_due(now)) {
      T = now;
      if (WORK) refresh();
    }
    akm::MENEDGER(1, 4);
    if (akm::KPRESS && akm::KSTAT.DDB) {
      switch (akm::KSTAT.DD) {
        case akm::DD_F1: help::HELPING(0); break;
        case akm::DD_F2:
          akm::MESSAGE = MENU_MSG;
          A.TEK = 1;
          break;
        case akm::DD_F3: EDT(); W.GOTOW(); break;
        case akm::DD_F4: SPEEDOSCIL(); W.GOTOW(); break;
        case akm::DD_F5: pins_window(); W.GOTOW(); break;
        case akm::DD_ESC: windos::ENDPRG();
        default: break;
      }
    }
    if (akm::MESSAGE == MENU_MSG) do_item(A.GETITEM());
  }
}

}  // namespace

bool mono_switch(std::string_view first) { return first == "/M" || first == "/m"; }

byte port_switch(std::string_view first, std::string_view second) {
  return (first == "/2" || second == "/2") ? 2 : 1;
}

byte watched_port(unsigned option, std::string_view first, std::string_view second) {
  return option >= 1 && option <= 4 ? static_cast<byte>(option) : port_switch(first, second);
}

byte watched_port() {
  return watched_port(platform::port_option(), platform::PARAMSTR(1), platform::PARAMSTR(2));
}

void select_watched_port() {
  lpt::PORT_NOMER = watched_port();
  platform::watch_port(lpt::PORT_NOMER);
  lpt::PORT_ADRES = lpt::GET_LPT_ADRESS(lpt::PORT_NOMER);
}

std::string replaced_port_refusal(std::string_view what_not) {
  const std::string why = platform::replaced_device(lpt::PORT_NOMER);
  if (why.empty()) return {};
  return "LPT" + std::to_string(lpt::PORT_NOMER) + ": " + why + "; " + std::string(what_not);
}

std::string start_check(const platform::Config& config, const platform::Ports& ports) {
  const auto arg = [&](std::size_t i) -> std::string_view {
    return i < config.args.size() ? std::string_view(config.args[i]) : std::string_view();
  };
  if (std::string conflict = platform::port_conflict(ports); !conflict.empty()) return conflict;
  if (config.port != 0 && config.port != 2 && port_switch(arg(0), arg(1)) == 2)
    return "/2 and --port=" + std::to_string(config.port) + " choose different ports; give one of them";
  const byte port = watched_port(config.port, arg(0), arg(1));
  if (ports[port - 1u].adapter.kind != platform::AdapterSpec::Kind::Absent) return {};
  const std::string n = std::to_string(port);
  return "LPT" + n + " has no adapter (absent); choose one with --lpt" + n + "=ADAPTER";
}

void velkora() {
  // The run's state starts afresh (the tests run the program many times in one process).
  reset_state();

  if (mono_switch(platform::PARAMSTR(1))) windos::MONOHROME = true;

  windos::FON(7, 1);
  port_notices();
  ZAST();
  windos::FON(7, 1);
  lpt::PORT_ADRES = lpt::GET_LPT_ADRESS(lpt::PORT_NOMER);
  help::SETHELPFILE("velkora.hlp"_cp);
  clear_traces();

  W.OPEN(1, 1, 80, 24, 14, 1, main_title(), 1, true);
  A.INIT(11, 0, 3, 14, 15, 2, MENU_MSG, 1);
  for (std::size_t k = 1; k <= MENU.size(); ++k) set_item(k, MENU[k - 1]);

  WORK = true;
  T = static_cast<std::int32_t>(platform::TIMER());
  main_loop();
}

}  // namespace monitor
