// SPDX-License-Identifier: MIT
#include "controls/messages.hpp"

#include <string>

#include "catalogue/text.hpp"
#include "controls/button.hpp"
#include "input/akm.hpp"
#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "windos/cells.hpp"
#include "windos/windows.hpp"

namespace messages {

void MESSAGEDLG(std::string_view S, std::uint8_t TYP) {
  S = S.substr(0, 255);
  windos::SETCURSV(windos::CURT::OFF);

  // The box grows with the text, between columns 20 … 60 and 2 … 78.
  const int H = static_cast<int>(S.size()) / 2;
  // The width follows the whole text, '|' included: 50 characters give columns 13 to 67, 20
  // characters give the minimum 20 to 60, and 255 characters are cut to 2 to 78.
  int X1 = 38 - H;
  int X2 = 42 + H;
  if (X1 < 2) X1 = 2;
  if (X2 > 78) X2 = 78;
  if (X1 > 20) {
    X1 = 20;
    X2 = 60;
  }

  // Any other TYP keeps this background and an empty title.
  std::uint8_t bg = 1;
  std::string_view title;
  if (TYP == MTINFORMATION) {
    bg = 3;
    title = TR("message:12", " Информация ");
  } else if (TYP == MTERROR) {
    bg = 4;
    title = TR("message:8", " Ошибка ");
  }

  windos::TWINWD w;
  w.OPEN(static_cast<std::uint8_t>(X1), 9, static_cast<std::uint8_t>(X2), 15, 15, bg, title, 0,
         true);

  // Up to three lines split at '|'; the third keeps any further '|'.
  std::string_view lines[3];
  std::string_view rest = S;
  int n = 0;
  for (; n < 2; ++n) {
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) break;
    lines[n] = rest.substr(0, bar);
    rest = rest.substr(bar + 1);
  }
  // n is now the index of the last line: "a|b|c|d" gives "a", "b" and "c|d" with n = 2.
  lines[n] = rest;
  for (int i = 0; i <= n; ++i) {
    windos::SETATR(15, bg);
    console::GOTOXY(2, static_cast<std::uint8_t>(2 + i));
    console::WRITE(lines[i]);
  }

  akm::ACTIVNOMER = 1;
  // Centres the eight-cell caption: in a box from 20 to 60 it starts at column 36.
  button::TBUTTON ok(static_cast<std::uint8_t>((X2 - X1) / 2 + X1 - 4), 13, 0, 15, 14, 0, 2,
                     TR("message", "   ~OK   "), 1);
  do {
    akm::ANALIZKM();
    ok.MENEDGER();
    // The button goes first; a key it did not use, or closing the window, dismisses the box just
    // as OK does.
    if (w.TESTCLOSE() || akm::KPRESS) akm::MESSAGE = 1;
  } while (akm::MESSAGE != 1);
  w.CLOSEW();
  akm::leave_modal();
}

}  // namespace messages
