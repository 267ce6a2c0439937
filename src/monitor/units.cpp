// SPDX-License-Identifier: MIT
// Every unit's start-up, and the program's own state back at its start-up value,
// so that a window driven alone (a test, the monkey, a fuzz target) starts clean.
#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "monitor/velkora.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"
#include "windos/menus.hpp"

namespace monitor {

void reset_state() {
  W = windos::TWINWD{};
  A = asking::TASK{};
  WORK = true;
  ZD = 3;
  T = 0;
  BB = 0;
  REG = {};
  STA = {};
  // The port the arguments select, as the start-up sets it.
  select_watched_port();
}

void initialise_units() {
  mouse::initialise();
  akm::initialise();
  windos::initialise();
  scroll::initialise();
  help::initialise();
  reset_state();
}

}  // namespace monitor
