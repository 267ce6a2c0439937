// SPDX-License-Identifier: MIT
// The register editor: data, status and control edited as numbers and written
// back together, all three or none.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "catalogue/catalogue.hpp"
#include "controls/button.hpp"
#include "controls/edit.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace monitor {

namespace {

// Shows a port's three registers as number fields beside three buttons, and loops until the user
// writes or leaves. Each turn takes one round of input, hands it to the controls, then acts on
// akm::MESSAGE, which keys and buttons share. Help returns to the loop; writing and leaving both
// end in leave_tool.
constexpr std::int16_t WRITE = 4, LEAVE = 5, HELP = 6;  // the buttons' numbers
constexpr byte HELP_TOPIC = 2;

// The editor's value when its text is a number in 0 … 255.
std::optional<byte> register_value(const edit::EDITLONGINT& e) {
  // Text that is no number, -1 and 256 all give nullopt, while 0 and 255 pass.
  const auto v = edit::parse_longint(e.LINE);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<byte>(*v);
}

}  // namespace

void EDT() {
  using lpt::PORT_ADRES;
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(10, 8, 70, 16, 15, 3, catalogue::fill(TR("editor:23", " Редактируем порт LPT%1 "), {windos::LST(lpt::PORT_NOMER)}),
         1, true);
  const auto make_button = [](byte y, std::string_view caption, std::int16_t n) {
    return button::TBUTTON(55, y, 0, 15, 14, 0, 2, caption, n);
  };
  button::TBUTTON B1 = make_button(10, TR("editor", "  ~Записать  "), WRITE);
  button::TBUTTON B2 = make_button(12, TR("editor", "   ~Выход    "), LEAVE);
  button::TBUTTON B3 = make_button(14, TR("editor", "   ~Помощь   "), HELP);
  const auto make_editor = [](byte y, byte value, byte n) {
    return edit::EDITLONGINT(32, y, 15, 1, 2, 14, 4, value, 0, 255, 12, n);
  };
  edit::EDITLONGINT E1 = make_editor(10, lpt::GET_LPT_LINES(PORT_ADRES), 1);
  edit::EDITLONGINT E2 = make_editor(12, lpt::GET_LPT_SOST(PORT_ADRES), 2);
  edit::EDITLONGINT E3 = make_editor(14, lpt::GET_LPT_UPR(PORT_ADRES), 3);
  windos::SETATR(0, 3);
  windos::WRITEABS(12, 10, TR("editor", "Линии порта"));
  windos::WRITEABS(12, 12, TR("editor", "Регистр состояния"));
  windos::WRITEABS(12, 14, TR("editor", "Регистр управления"));
  akm::ACTIVNOMER = 1;

  const auto help = [&] {
    help::HELPING(HELP_TOPIC);
    W.GOTOW();
    B2.DRAW();
    B1.DRAW();
  };
  const std::array<windos::TCONTROL*, 6> controls{&B1, &B2, &B3, &E1, &E2, &E3};
  for (;;) {
    akm::ANALIZKM();
    for (windos::TCONTROL* c : controls) c->MENEDGER();
    // The close mark answers its press (its release would ask again after a refusal).
    if (W.TESTCLOSE() && (akm::MSTAT.K1 || akm::MSTAT.K3)) akm::MESSAGE = WRITE;
    akm::MENEDGER(1, 6);
    if (akm::KPRESS && akm::KSTAT.DDB) {
      switch (akm::KSTAT.DD) {
        case akm::DD_F1: help(); break;
        case akm::DD_ENTER: akm::MESSAGE = WRITE; break;
        case akm::DD_ESC: leave_tool(W); return;
        default: break;
      }
    }
    if (akm::MESSAGE == WRITE || akm::MESSAGE == LEAVE || akm::MESSAGE == HELP) {
      B2.DRAW();
      B1.DRAW();
      B3.DRAW();
      if (akm::MESSAGE == HELP) {
        help();
        continue;
      }
      if (akm::MESSAGE == WRITE) {
        // All three or none: a field that holds no number in 0 … 255 keeps the
        // window open with the focus on it (one beep, the field's own when it
        // was just left).
        const std::array<edit::EDITLONGINT*, 3> fields{&E1, &E2, &E3};
        const auto bad = std::find_if(fields.begin(), fields.end(),
                                      [](const edit::EDITLONGINT* e) { return !register_value(*e); });
        if (bad != fields.end()) {
          if (std::none_of(fields.begin(), fields.end(), [](const edit::EDITLONGINT* e) { return e->refused; }))
            windos::BEEP();
          akm::ACTIVNOMER = (*bad)->NOMER;
          akm::MESSAGE = 0;
          continue;
        }
        lpt::SET_LPT_LINES(PORT_ADRES, *register_value(E1));
        lpt::SET_LPT_SOST(PORT_ADRES, *register_value(E2));
        lpt::SET_LPT_UPR(PORT_ADRES, *register_value(E3));
      }
      leave_tool(W);
      return;
    }
  }
}

}  // namespace monitor
