// The port information window: the base addresses the firmware holds for
// LPT1 … LPT4.
#include "controls/button.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "common/hex.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace monitor {

void INFO() {
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(30, 8, 50, 16, 15, 3, " Информация "_cp, 1, true);
  windos::SETATR(0, 3);
  windos::WRITEABS(33, 9, "Порт      Адрес"_cp);
  for (lpt::byte I = 1; I <= 4; ++I) {
    const lpt::word ADR = lpt::GET_LPT_ADRESS(I);
    std::string line;  // appended to, not initialised from a literal: clang 14 crashes on that
    line += "LPT"_cp;
    line += windos::LST(I);
    if (ADR != 0 || platform::port_present(I)) {
      line += "      "_cp;
      line += hex::LONGINTTOHEX(ADR);
      line += "h"_cp;
    } else {
      line += "      Нет"_cp;
    }
    windos::WRITEABS(33, static_cast<windos::byte>(9 + I), line);
  }
  button::WAITBUTTON(38, 14, 0, 15, 14, 0, 2, "  ~OK  "_cp);
  LEAVE_TOOL(W);
}

}  // namespace monitor
