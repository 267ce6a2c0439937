// SPDX-License-Identifier: MIT
// The strobe-response analyser: a high-speed capture of the status and control
// registers around a strobe, its two capture files, and the window that shows
// four of the signals with a marker, a scale and a scroll bar.
#include "monitor/oscilloscope.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "controls/messages.hpp"
#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "capture/capture_dump.hpp"
#include "capture/capture_files.hpp"
#include "monitor/velkora.hpp"
#include "machine/clock.hpp"
#include "common/cp866.hpp"
#include "common/register_map.hpp"
#include "machine/machine.hpp"
#include "common/hex.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace monitor {

namespace {

// Samples first … last (1-based). Nothing but the two reads and the two
// stores: the sample rate is whatever the port allows.
void take(std::uint16_t adr, capture::Capture& c, std::size_t first, std::size_t last) {
  for (std::size_t k = first - 1; k < last; ++k) {
    c.S[k] = lpt::GET_LPT_SOST(adr);
    c.U[k] = lpt::GET_LPT_UPR(adr);
  }
}

// The period file's contents: the port is the table entry at the capture's
// address (its address in hex if none is).
capture::CaptureInfo capture_info(const capture::Capture& c) {
  capture::CaptureInfo info{hex::LONGINTTOHEX(c.address) + "h",
                            "",
                            platform::iso8601_utc(c.utc_ms),
                            c.duration_ns,
                            capture_id(c),
                            c.simulated ? capture::CaptureClock::SIMULATED : capture::CaptureClock::HOST,
                            c.stamps,
                            c.fault};
  if (const unsigned n = platform::entry_at(c.address)) {
    info.port = "LPT" + std::to_string(n);
    info.adapter = platform::adapter_name(n);
  }
  return info;
}

std::string port_name(unsigned n, std::uint16_t adr) {
  if (n == 0) return hex::LONGINTTOHEX(adr) + "h";
  const std::string name = platform::adapter_name(n);
  return "LPT" + std::to_string(n) + " (" + (name.empty() ? std::string("?") : name) + ")";
}

}  // namespace

void SAVE_OSC(std::uint16_t adr, capture::Capture& c) {
  const unsigned n = platform::entry_at(adr);
  c.address = adr;
  c.utc_ms = platform::utc_millis();
  c.simulated = !(n && platform::port_real(n));
  c.fault.clear();
  c.taken = false;
  if (n && platform::port_failed(n)) {
    c.fault = port_name(n, adr) + " does not answer: no capture was taken";
    return;
  }
  BB = lpt::GET_LPT_UPR(adr);
  const std::uint64_t started = platform::host_nanos();
  take(adr, c, 1, capture::OSC_RISE);
  lpt::set_strobe(adr, BB, true);  // sample OSC_RISE is taken again
  const std::uint64_t rise = platform::host_nanos();
  take(adr, c, capture::OSC_RISE, capture::OSC_FALL);
  lpt::set_strobe(adr, BB, false);  // sample OSC_FALL is taken again
  const std::uint64_t fall = platform::host_nanos();
  take(adr, c, capture::OSC_FALL, capture::OSC_SAMPLES);
  const std::uint64_t ended = platform::host_nanos();
  c.taken = true;
  if (c.simulated) {
    constexpr std::uint64_t SAMPLE_NS = 2 * platform::BUS_ACCESS_NS;
    c.duration_ns = capture::OSC_SAMPLES * SAMPLE_NS;
    c.stamps = {0, (capture::OSC_RISE - 1) * SAMPLE_NS, (capture::OSC_FALL - 1) * SAMPLE_NS, c.duration_ns};
  } else {
    c.duration_ns = ended - started;
    c.stamps = {0, rise - started, fall - started, c.duration_ns};
  }
  if (n && platform::port_failed(n)) c.fault = port_name(n, adr) + " stopped answering during the capture";
}

std::vector<capture::OscFileError> write_osc_files(const std::string& dir, const capture::Capture& c) {
  return write_capture_files(dir, c, capture_info(c));
}

namespace {

constexpr byte FG = 15, BG = 1;                    // the picture: white on blue
constexpr int FIRST_COLUMN = 11, LAST_COLUMN = 79;  // trace columns
constexpr std::int16_t MARKER_MAX = 69;  // marker columns 11 … 79
constexpr std::int32_t RISE_VIEW = 90;   // F2: the rise of STROBE (sample 100) in column 21
constexpr std::int32_t FALL_VIEW = 180;  // F3: its fall (sample 200) in column 31
// A picture runs from START_O to START_O + 70 × scale: at 1:1 that is 71 samples,
// and the last three share column 79.
constexpr int SPAN = 70;
constexpr byte HELP_TOPIC = 5;
constexpr byte DOWN_ARROW = 0x1F, UP_ARROW = 0x1E;

// A shown signal: its label on the level-1 row, "0" on the row beneath.
struct Signal {
  std::string_view label;
  const register_map::Line* line;
  byte row;  // the level-1 row
};

constexpr std::array<Signal, 4> SIGNALS{{
    {" BUSY  1"_cp, &register_map::line("BUSY"), 3},
    {" ASC   1"_cp, &register_map::line("nACK"), 5},
    {" Error 1"_cp, &register_map::line("nERROR"), 7},
    {"Strobe 1"_cp, &register_map::line("nSTROBE"), 9},
}};

constexpr std::array<catalogue::Text, 6> KEYS_HELP{
    TR("osc:76", " F1  - Помощь"),
    TR("osc:76", " F2  - Перейти к фронту строба   F3  - Перейти к срезу строба"),
    TR("osc:76", " F5..F8  - Масштаб (F5 - 1:1, F6 - 1:2, F7 - 1:5, F8 - 1:10"),
    TR("osc:76", " F9  - Обновить данные - повторить процесс записи"),
    TR("osc:76", " F10 - Выход в главное окно"),
    TR("osc:76", " < и > - перемещение маркера"),
};
constexpr byte KEYS_HELP_ROW = 13;

// Navigation codes of the keys that have none of their own in the event unit.
constexpr byte DD_F5 = akm::DD_F1 + 4, DD_F6 = akm::DD_F1 + 5, DD_F7 = akm::DD_F1 + 6,
               DD_F8 = akm::DD_F1 + 7, DD_F9 = akm::DD_F1 + 8;

void write_at(int x, int y, std::string_view s) {
  windos::WRITEABS(static_cast<byte>(x), static_cast<byte>(y), s);
}

// The value as two hex digits and as eight bits: "DFh (11011111) ".
std::string register_text(byte v) {
  return hex::BYTETOHEX(v) + "h (" + hex::BYTETOBITS(v) + ") ";
}

// The oscilloscope: the latest capture, the scale, the marker, and the window
// with its scroll bar, whose position is the first sample shown.
class Oscilloscope {
 public:
  void run();

 private:
  void save();
  void DRAW_OSC(std::int32_t START_O);
  void SETMARKER(std::int32_t X);
  void DRAW_MARKER();
  // Acts on a key; false when it closes the window.
  bool key();

  capture::Capture latest;
  windos::TWINWD W;
  scroll::TH_SCROLL H;
  std::int16_t MARKER = 1;
  byte MASHTAB = 1;
};

// A path as the screen can show it (CP866), at most `room` characters: a longer
// one keeps its end.
std::string shown_path(const std::string& path, std::size_t room) {
  std::string text = cp866::from_utf8(path);
  if (text.size() > room) text = "..." + text.substr(text.size() - (room - 3));
  return text;
}

// The error box's text: a title line naming the directory, then the files
// that failed for the same reason on one line each ("demo-u.osc, demo-s.osc:
// reason"). The box has three lines, so from the third reason on they share
// its last line.
std::string failure_text(const std::string& dir, const std::vector<capture::OscFileError>& failed) {
  const auto groups = failures_by_reason(failed, false);
  std::string text;  // appended to: clang 14 crashes on a string initialised from a _cp literal
  text += TR("osc:30", "Ошибка записи осцилограммы в ");
  text += shown_path(capture::capture_place(dir), 44);
  for (std::size_t i = 0; i < groups.size(); ++i)
    text += (i < 2 ? "|" : "; ") + groups[i].first + ": " + catalogue::translate_original("files:40", groups[i].second);
  return text;
}

// The box about a port that failed: before the capture (nothing was taken) or
// during it (the files say so, and osc2vcd refuses them).
std::string fault_text(const capture::Capture& c) {
  std::string text;
  text += "LPT"_cp;
  text += windos::LST(lpt::PORT_NOMER);
  text += TR("osc:lines", ": устройство недоступно|");
  text += c.taken ? TR("osc:lines", "Осцилограмма снята с ошибкой: порт отказал|во время записи; в файлах это отмечено")
                  : TR("osc:lines", "Осцилограмма не снята, файлы не изменены");
  return text;
}

// One capture and its files; a port that failed or a file that cannot be
// written is reported, and the capture is shown all the same.
void Oscilloscope::save() {
  SAVE_OSC(lpt::PORT_ADRES, latest);
  if (!latest.fault.empty()) messages::MESSAGEDLG(fault_text(latest), messages::MTERROR);
  if (!latest.taken) return;
  const std::string& dir = platform::capture_directory();
  const auto failed = write_osc_files(dir, latest);
  if (!failed.empty()) messages::MESSAGEDLG(failure_text(dir, failed), messages::MTERROR);
}

void Oscilloscope::SETMARKER(std::int32_t X) {
  MARKER = static_cast<std::int16_t>(X < 1 ? 1 : X > MARKER_MAX ? MARKER_MAX : X);
}

void Oscilloscope::DRAW_MARKER() {
  const int x = MARKER + FIRST_COLUMN - 1;
  write_at(x, 2, std::string(1, static_cast<char>(DOWN_ARROW)));
  write_at(x, 11, std::string(1, static_cast<char>(UP_ARROW)));
}

void Oscilloscope::DRAW_OSC(std::int32_t START_O) {
  if (START_O < 1) START_O = 1;
  windos::SETATR(FG, BG);
  write_at(8, 1, " " + windos::LST(START_O) + "  ");
  const std::int32_t END_O = std::min<std::int32_t>(START_O + SPAN * MASHTAB, capture::OSC_SAMPLES);
  windos::CLRWIND(FG, BG);
  windos::SETATR(FG, BG);
  for (const Signal& sig : SIGNALS) {
    write_at(2, sig.row, sig.label);
    write_at(9, sig.row + 1, "0");
  }
  const std::string_view line = "─"_cp;
  for (std::int32_t I = START_O; I <= END_O; ++I) {
    if (I % MASHTAB != 0) continue;
    const int x = std::min<std::int32_t>((I - START_O) / MASHTAB + FIRST_COLUMN, LAST_COLUMN);
    for (const Signal& sig : SIGNALS) {
      const auto k = static_cast<std::size_t>(I - 1);
      const byte v = sig.line->in_status ? latest.S[k] : latest.U[k];
      write_at(x, lpt::GETBIT(v, static_cast<byte>(sig.line->bit)) ? sig.row : sig.row + 1, line);
    }
  }
  for (std::size_t k = 0; k < KEYS_HELP.size(); ++k)
    write_at(3, static_cast<int>(KEYS_HELP_ROW + k), KEYS_HELP[k]);
  const std::int32_t P = START_O + MASHTAB * MARKER - 1;  // the last sample of the marker's column
  if (P <= static_cast<std::int32_t>(capture::OSC_SAMPLES)) {
    const auto k = static_cast<std::size_t>(P - 1);
    write_at(3, 20, std::string(TR("osc", " Позиция маркера    ")) + windos::LST(P) + "  ");
    write_at(3, 21, std::string(TR("osc", " Регистр состояния  ")) + register_text(latest.S[k]));
    write_at(3, 22, std::string(TR("osc", " Регистр управления ")) + register_text(latest.U[k]));
  }
  DRAW_MARKER();
}

bool Oscilloscope::key() {
  if (akm::KPRESS && akm::KSTAT.DDB) {
    const std::int32_t at = H.GETTEK();
    switch (akm::KSTAT.DD) {
      case akm::DD_LEFT: H.SETTEK(at - 10 * MASHTAB); break;
      case akm::DD_RIGHT: H.SETTEK(at + 10 * MASHTAB); break;
      case akm::DD_UP: H.SETTEK(at - 50); break;
      case akm::DD_DOWN: H.SETTEK(at + 50); break;
      case akm::DD_F1: help::HELPING(HELP_TOPIC); break;
      case akm::DD_F2: H.SETTEK(RISE_VIEW); break;
      case akm::DD_F3: H.SETTEK(FALL_VIEW); break;
      case DD_F5: MASHTAB = 1; break;
      case DD_F6: MASHTAB = 2; break;
      case DD_F7: MASHTAB = 5; break;
      case DD_F8: MASHTAB = 10; break;
      case DD_F9: save(); break;
      case akm::DD_F10: return false;
      default: break;
    }
  }
  // The marker keys with and without Shift, on the Latin and the Russian
  // layout alike (б and ю stand on the keys of ',' and '.').
  if (akm::KPRESS && !akm::KSTAT.EXT) {
    static constexpr std::string_view LEFT = ",<бБ"_cp, RIGHT = ".>юЮ"_cp;
    const char key = static_cast<char>(akm::KSTAT.SCAN);
    if (LEFT.find(key) != std::string_view::npos) SETMARKER(MARKER - 1);
    if (RIGHT.find(key) != std::string_view::npos) SETMARKER(MARKER + 1);
  }
  return true;
}

void Oscilloscope::run() {
  MASHTAB = 1;
  save();
  MARKER = 1;
  W.OPEN(1, 1, 80, 24, 14, 1, catalogue::fill(TR("osc:12", " Порт LPT%1 "), {windos::LST(lpt::PORT_NOMER)}), 1,
         false);
  windos::HELPIN25(TR("osc:80", "Окно скоростного осцилографа"));
  H.INIT(2, 24, 76, capture::OSC_SAMPLES, 1, 1);
  for (;;) {  // the picture is drawn anew before every wait

    akm::ACTIVNOMER = 1;
    akm::MESSAGE = 0;
    DRAW_OSC(H.GETTEK());
    akm::ANALIZKM();
    H.MENEDGER();
    if (W.TESTCLOSE() || !key()) {
      leave_tool(W);
      return;
    }
  }
}

}  // namespace

void SPEEDOSCIL() {
  Oscilloscope oscilloscope;
  oscilloscope.run();
}

}  // namespace monitor
