// SPDX-License-Identifier: MIT
// The port information window: the base addresses the firmware holds for
// LPT1 … LPT4, and the adapter behind each.
#include "catalogue/text.hpp"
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
  // Wider than the addresses alone need, so that each line names the port's
  // adapter within the frame.
  static constexpr windos::byte X1 = 15, X2 = 65, TEXT_X = 18, ADAPTER_X = 34;
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(X1, 8, X2, 16, 15, 3, TR("info:12", " Информация "), 1, true);
  windos::SETATR(0, 3);
  windos::WRITEABS(TEXT_X, 9, TR("info", "Порт      Адрес"));
  windos::WRITEABS(ADAPTER_X, 9, TR("info", "Адаптер"));
  for (lpt::byte I = 1; I <= 4; ++I) {
    const lpt::word ADR = lpt::GET_LPT_ADRESS(I);
    const auto y = static_cast<windos::byte>(9 + I);
    std::string line;  // appended to, not initialised from a literal: clang 14 crashes on that
    line += "LPT"_cp;
    line += windos::LST(I);
    if (ADR != 0 || platform::port_present(I)) {
      line += "      "_cp;
      line += hex::LONGINTTOHEX(ADR);
      line += "h"_cp;
      constexpr std::size_t room = X2 - ADAPTER_X;  // up to the frame
      // A port simulated because its device failed says so, naming the device;
      // a device that failed while the program ran keeps room for saying that.
      const std::string_view GONE = TR("info", " (недоступен)");
      const bool gone = platform::port_failed(I);
      std::string adapter = platform::replaced_device_text(I, room);
      if (adapter.empty()) adapter = platform::port_adapter_text(I, gone ? room - GONE.size() : room);
      if (gone) adapter += GONE;
      windos::WRITEABS(ADAPTER_X, y, adapter.substr(0, room));
    } else {
      line += TR("info", "      Нет");
    }
    windos::WRITEABS(TEXT_X, y, line);
  }
  button::WAITBUTTON(38, 14, 0, 15, 14, 0, 2, TR("info", "  ~OK  "));
  leave_tool(W);
}

}  // namespace monitor
