// SPDX-License-Identifier: MIT
// The register panel (rows 21 … 23 of the main window) and the live trace of
// the nine named port signals on its left.
//
// Everything is written window-relative into the main window, whose interior
// starts at screen column 2, row 2: screen column c is window column c − 1.
#include <string>
#include <string_view>

#include "catalogue/text.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "common/register_map.hpp"
#include "common/hex.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace monitor {

namespace {

struct Signal {
  const register_map::Line* line;  // its caption is the line's screen name
  byte colour;
};

// Top to bottom; signal k has its upper row on screen row 2 + 2k.
constexpr std::array<Signal, register_map::LINES.size()> SIGNALS{{
    {&register_map::line("nERROR"), 14},
    {&register_map::line("SLCT"), 15},
    {&register_map::line("PE"), 15},
    {&register_map::line("nACK"), 14},
    {&register_map::line("BUSY"), 14},
    {&register_map::line("nSTROBE"), 15},
    {&register_map::line("nAUTOFD"), 15},
    {&register_map::line("nINIT"), 14},
    {&register_map::line("nSELIN"), 15},
}};

constexpr byte BLUE = 1;
constexpr byte WHITE = 15;

constexpr char LINE = '\xC4';         // ─
constexpr char BLANK = ' ';
constexpr char RISE_UP = '\xDA';      // ┌
constexpr char RISE_DOWN = '\xD9';    // ┘
constexpr char FALL_UP = '\xBF';      // ┐
constexpr char FALL_DOWN = '\xC0';    // └

// Window rows of signal k (0-based): the upper and the lower row.
byte upper_row(std::size_t k) { return static_cast<byte>(1 + 2 * k); }
byte lower_row(std::size_t k) { return static_cast<byte>(2 + 2 * k); }

constexpr byte CAPTION_COLUMN = 2;  // screen column 3
constexpr byte LABEL_COLUMN = 12;   // screen column 13
constexpr byte TRACE_COLUMN = 14;   // screen column 15
constexpr byte PANEL_COLUMN = 2;    // screen column 3
constexpr byte PANEL_ROW = 20;      // screen row 21

// The panel's lines: data, status, control (register_map's order), one row each.
struct PanelLine {
  catalogue::Text label;
  byte (*read)(lpt::word);
};
constexpr std::array<PanelLine, 3> PANEL_LINES{{
    {TR("main", "Состояние линий порта  = "), lpt::GET_LPT_LINES},
    {TR("main", "Регистр состояния      = "), lpt::GET_LPT_SOST},
    {TR("main", "Регистр управления     = "), lpt::GET_LPT_UPR},
}};

}  // namespace

void clear_traces() {
  for (Trace& t : STA) {
    t.up.clear();
    t.down.clear();
  }
}

void DRAWCAPT() {
  for (std::size_t k = 0; k < SIGNALS.size(); ++k) {
    windos::SETATR(SIGNALS[k].colour, BLUE);
    windos::WRITEWIND(CAPTION_COLUMN, upper_row(k), SIGNALS[k].line->screen);
  }
  windos::SETATR(WHITE, BLUE);
  for (std::size_t k = 0; k < SIGNALS.size(); ++k) {
    windos::WRITEWIND(LABEL_COLUMN, upper_row(k), "1 "_cp);
    windos::WRITEWIND(LABEL_COLUMN, lower_row(k), "0 "_cp);
  }
}

void DRAW_REGS() {
  using lpt::PORT_ADRES;
  windos::SETATR(WHITE, BLUE);
  for (std::size_t i = 0; i < PANEL_LINES.size(); ++i) {
    const PanelLine& line = PANEL_LINES[i];
    // One read per register: its bits, decimal and hex values always agree.
    REG[i] = line.read(PORT_ADRES);
    std::string text(line.label);
    text += hex::BYTETOBITS(REG[i]);
    text += " ("_cp;
    text += windos::LST(REG[i]);
    text += "="_cp;
    text += hex::BYTETOHEX(REG[i]);
    text += "h)  "_cp;
    windos::WRITEWIND(PANEL_COLUMN, static_cast<byte>(PANEL_ROW + i), text);
  }
}

void DRAW_SOST() {
  for (std::size_t k = 0; k < SIGNALS.size(); ++k) {
    const register_map::Line& line = *SIGNALS[k].line;
    const bool level = lpt::GETBIT(REG[static_cast<std::size_t>(line.reg())], static_cast<byte>(line.bit));
    Trace& t = STA[k];
    if (t.up.size() > TRACE_KEEP) {
      const std::size_t drop = t.up.size() - TRACE_KEEP;
      t.up.erase(0, drop);
      t.down.erase(0, drop);
    }
    const bool has_previous = !t.up.empty();
    const char previous = has_previous ? t.up.back() : '\0';
    t.up += level ? LINE : BLANK;
    t.down += level ? BLANK : LINE;
    // Only a level line or a blank before the new column makes a corner, so a
    // corner never follows another corner.
    if (has_previous && level && previous == BLANK) {
      t.up.back() = RISE_UP;
      t.down.back() = RISE_DOWN;
    } else if (has_previous && !level && previous == LINE) {
      t.up.back() = FALL_UP;
      t.down.back() = FALL_DOWN;
    }
  }
  for (std::size_t k = 0; k < SIGNALS.size(); ++k) {
    windos::WRITEWIND(TRACE_COLUMN, upper_row(k), STA[k].up);
    windos::WRITEWIND(TRACE_COLUMN, lower_row(k), STA[k].down);
  }
}

}  // namespace monitor
