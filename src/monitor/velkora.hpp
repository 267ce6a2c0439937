// SPDX-License-Identifier: MIT
// The main program: start-up, the main window with its menu, the main loop,
// the register panel with the live trace, and the small tool windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/asking.hpp"
#include "input/akm.hpp"
#include "common/config.hpp"
#include "common/register_map.hpp"
#include "adapters/ports.hpp"
#include "windos/windows.hpp"

namespace monitor {

using byte = std::uint8_t;

inline windos::TWINWD W;   // the main window
inline asking::TASK A;     // the main menu
inline bool WORK = true;   // the live display runs
inline byte ZD = 3;        // refresh period in ticks
inline std::int32_t T = 0; // TIMER at the last refresh
inline byte BB = 0;        // working copy of the control register

// Every unit's start-up, in dependency order, then reset_state(): all program
// state is then as the program starts.
void initialise_units();
// The main program's globals (main window, menu, trace, refresh, BB) and the
// selected port (PORT_NOMER and PORT_ADRES from the arguments) at their start-up values.
void reset_state();

// The DOS-style switches: "/M" or "/m" as the first argument asks for
// monochrome colours; "/2" as the first or second argument selects port 2.
bool mono_switch(std::string_view first);
byte port_switch(std::string_view first, std::string_view second);
// The watched port: --port=N (option 1 … 4) if it was given, else port_switch.
byte watched_port(unsigned option, std::string_view first, std::string_view second);
// watched_port for the running machine's options and arguments.
byte watched_port();
// Selects the watched port: PORT_NOMER and PORT_ADRES from watched_port(), and
// the machine told that the program's register accesses go to that entry
// (where two ports of unknown address both sit at 0).
void select_watched_port();
// For a run without the screen on the selected port: "" when the port is the
// one that was meant; else the line that refuses it, "LPTn: why; what_not",
// as the simulation never stands in for a detected device that failed.
std::string replaced_port_refusal(std::string_view what_not);

// Checked before the screen is touched: empty when the program can start on the
// port its arguments select, as the ports were resolved; otherwise a one-line
// message naming the port and the host option that sets its adapter, or the
// two choices of the watched port that disagree (/2 with --port=N, N not 2).
std::string start_check(const platform::Config& config, const platform::Ports& ports);

// The main body: runs until the program ends (it ends through HALT).
void velkora();

// ---- register panel and live trace (panel.cpp) ---------------------------------

// One signal's history: the row of level 1 and the row of level 0 beneath it,
// both always of the same length (CP866 box characters and blanks).
struct Trace {
  std::string up;
  std::string down;
};

inline constexpr std::size_t TRACE_KEEP = 45;   // columns kept before a sample is added
inline constexpr std::size_t TRACE_WIDTH = 46;  // columns on the screen

inline std::array<byte, register_map::REGISTERS> REG{};    // data, status, control as read by DRAW_REGS
inline std::array<Trace, register_map::LINES.size()> STA{};  // Error, SLCT OUT, PE, ASC, BUSY, STROBE, AUTO FEED, INIT, SLCT IN

void clear_traces();  // empties both rows of all nine traces
void DRAWCAPT();      // signal captions and level labels
void DRAW_REGS();     // reads the registers into REG and writes the three panel lines
void DRAW_SOST();     // adds the sample in REG to every trace and draws the traces

// ---- tool windows ----------------------------------------------------------------

void INFO();   // base addresses of LPT1 … LPT4 (info.cpp)
void SETUP();  // the refresh period ZD (setup.cpp)

// Every way out of a tool window ends here: the window closed, then held
// buttons and pending keys dropped so that none leaks into the main loop.
inline void leave_tool(windos::TWINWD& window) {
  window.CLOSEW();
  akm::leave_modal();
}

void EDT();         // the register editor (editor.cpp)
void SPEEDOSCIL();  // the strobe-response analyser (oscilloscope.cpp)
void INT17TRASE();  // the printer-service tracer (tracer.cpp)
void UPRAWLENIE();  // printer control by ESC/P codes (printer_control.cpp)
// The connector's pins: levels, toggles, patterns, data direction and the
// loopback self-test (pins_window.cpp), on F5 in the main window.
void pins_window();

}  // namespace monitor
