// SPDX-License-Identifier: MIT
// The settings window: the refresh period ZD on a slider of 20 positions
// (position p stands for p + 1 ticks).
#include <string>

#include "catalogue/text.hpp"
#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "windos/cells.hpp"

namespace monitor {

namespace {

constexpr std::int16_t MOVED = 1;   // the slider's number, posted when it moves
constexpr std::int16_t LEAVE = 2;

void write_value(std::int32_t position) {
  windos::WRITEABS(60, 11, windos::LST(position + 1) + std::string(TR("setup", "/18 сек  ")));
}

}  // namespace

void SETUP() {
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(30, 8, 71, 13, 15, 3, TR("setup:11", " Настройка "), 1, true);
  scroll::TH_SCROLL H(32, 11, 20, 19, ZD - 1, MOVED);
  write_value(H.GETTEK());
  windos::WRITEABS(32, 10, TR("setup", "Задержка между отсчетами :"));
  for (;;) {
    akm::ANALIZKM();
    H.MENEDGER();
    if (W.TESTCLOSE()) akm::MESSAGE = LEAVE;
    if (akm::KPRESS && akm::KSTAT.DDB) {
      switch (akm::KSTAT.DD) {
        case akm::DD_F1:
          help::HELPING(2);
          W.GOTOW();
          break;
        case akm::DD_ENTER:
          ZD = static_cast<byte>(H.GETTEK() + 1);
          akm::MESSAGE = LEAVE;
          break;
        case akm::DD_ESC:
          leave_tool(W);
          return;
        case akm::DD_LEFT: H.SETTEK(H.GETTEK() - 1); break;
        case akm::DD_RIGHT: H.SETTEK(H.GETTEK() + 1); break;
        default: break;
      }
    }
    akm::MENEDGER(1, 1);
    if (akm::MESSAGE == MOVED) write_value(H.GETTEK());
    if (akm::MESSAGE == LEAVE) {
      leave_tool(W);
      return;
    }
  }
}

}  // namespace monitor
