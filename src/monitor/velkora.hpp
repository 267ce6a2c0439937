// The main program: start-up, the main window with its menu, the main loop.
#pragma once

#include <cstdint>

#include <string>

#include "controls/asking.hpp"
#include "platform/config.hpp"
#include "windos/windows.hpp"

namespace monitor {

using byte = std::uint8_t;

inline windos::TWINWD W;   // the main window
inline asking::TASK A;     // the main menu
inline bool WORK = true;   // the live display runs
inline byte ZD = 3;        // refresh period in ticks
inline std::int32_t T = 0; // TIMER at the last refresh
inline byte BB = 0;        // working copy of the control register

// Every unit's start-up, in dependency order.
void initialise_units();

// Checked before the screen is touched: empty when the program can start on the
// port its arguments select; otherwise a one-line message naming the port and
// the host option that sets its adapter.
std::string START_CHECK(const platform::Config& config);

// The main body: runs until the program ends (it ends through HALT).
void VELKORA();

}  // namespace monitor
