// SPDX-License-Identifier: MIT
#include "controls/button.hpp"

#include <string>

#include "input/akm.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace button {

namespace {

constexpr byte UPPER_HALF = 223;  // the shadow under the caption
constexpr byte LOWER_HALF = 220;  // the shadow cell right of the caption

// Packs a text attribute with the background in the high four bits and the foreground in the low
// four: fg 14 on bg 2 gives 0x2E. The masks keep an oversized colour from spilling into the other
// half.
byte attribute(byte fg, byte bg) { return static_cast<byte>(((bg & 0x0F) << 4) | (fg & 0x0F)); }

}  // namespace

// Takes the '~' out of the caption and notes where it stood, registers that letter as hot key,
// samples the screen and paints. "   ~OK   " has its marker at index 3, so NCB becomes 4 and LINE
// is the eight characters "   OK   ".
void TBUTTON::INIT(byte X, byte Y, byte COL_, byte ACOL_, byte WCOL_, byte TCOL_, byte BGR_,
                   std::string_view caption, std::int16_t NOMER_) {
  LINE = std::string(caption.substr(0, 80));
  COL = COL_;
  ACOL = ACOL_;
  WCOL = WCOL_;
  TCOL = TCOL_;
  BGR = BGR_;
  NOMER = NOMER_;
  if (const auto t = LINE.find('~'); t != std::string::npos) {
    NCB = static_cast<byte>(t + 1);
    LINE.erase(t, 1);
  } else {
    NCB = 0;
  }
  // A '~' at the very end marks no letter: "AB~" gives NCB 3 but a LINE of two characters, so an
  // empty set is registered.
  hot_keys.set_letters(NCB != 0 && NCB <= LINE.size() ? LINE.substr(NCB - 1, 1) : std::string());
  COORD.X1 = X;
  COORD.Y1 = Y;
  COORD.Y2 = Y;
  COORD.X2 = static_cast<std::int16_t>(LINE.size() + X);
  // Must be read before DRAW paints over this cell: the sampled attribute supplies the background
  // behind the shadow.
  OATR = windos::GETCHARATR(X, Y, windos::COORD::A);
  PK = 13;
  PRESSED = false;
  ACTIV = NOMER == akm::ACTIVNOMER;
  DRAW();
}

// The raised look has a half-block shadow below and to the right. The pressed look moves the
// caption one cell right over the shadow and blanks the rest. The caption colour follows
// akm::ACTIVNOMER directly, not ACTIV, so the focus must be set before calling.
void TBUTTON::DRAW() {
  const byte saved = console::TEXTATTR;
  const auto x1 = static_cast<byte>(COORD.X1);
  const auto y1 = static_cast<byte>(COORD.Y1);
  const auto L = static_cast<byte>(LINE.size());
  windos::SETATR(akm::ACTIVNOMER == NOMER ? ACOL : COL, BGR);
  if (!PRESSED) {
    windos::WRITEABS(x1, y1, LINE);
    console::TEXTATTR = OATR;
    console::TEXTCOLOR(TCOL);
    windos::WRITEABS(static_cast<byte>(x1 + 1), static_cast<byte>(y1 + 1),
                     std::string(L, static_cast<char>(UPPER_HALF)));
    windos::WRITEABS(static_cast<byte>(x1 + L), y1, std::string(1, static_cast<char>(LOWER_HALF)));
    if (NCB != 0)
      windos::PUTCHARATR(static_cast<byte>(x1 + NCB - 1), y1, attribute(WCOL, BGR),
                         windos::COORD::A);
  } else {
    windos::WRITEABS(static_cast<byte>(x1 + 1), y1, LINE);
    console::TEXTATTR = OATR;
    console::TEXTCOLOR(TCOL);
    windos::WRITEABS(static_cast<byte>(x1 + 1), static_cast<byte>(y1 + 1), std::string(L, ' '));
    windos::WRITEABS(static_cast<byte>(x1 + L + 1), y1, " ");
    windos::WRITEABS(static_cast<byte>(x1 - 1), y1, "  ");
  }
  console::TEXTATTR = saved;
}

void TBUTTON::PRESS() { akm::MESSAGE = NOMER; }

// Runs one pass of input for the button. A mouse press is followed here until the left button is
// released; a key is handled at once. Either way the result reaches the owner through PRESS, which
// posts NOMER in akm::MESSAGE.
void TBUTTON::MENEDGER() {
  const auto on_caption = [this] {
    const int x = akm::MSTAT.X;
    return akm::MSTAT.Y == COORD.Y1 && x >= COORD.X1 &&
           x < COORD.X1 + static_cast<int>(LINE.size());
  };

  PRESSED = false;
  bool redraw = false;
  const bool active = NOMER == akm::ACTIVNOMER;
  if (active != ACTIV) redraw = true;
  ACTIV = active;

  if (akm::MPRESS && akm::MSTAT.K1 && on_caption()) {
    CLICK();
    do {
      // A pending repaint pass reads no mouse and would look like a release
      // over the caption; let it go by so that only a real poll ends the press.
      while (akm::REPFLAG) akm::ANKM();
      // The pass after the press draws the pressed look with no input: it is due now.
      if (on_caption() != PRESSED) platform::idle_until(platform::TIMER());
      akm::ANKM();
      const bool over = on_caption();
      if (over != PRESSED) {
        PRESSED = over;
        DRAW();
      }
    } while (akm::MSTAT.K1);
    // PRESSED reflects the last poll, so sliding off the caption before release cancels the
    // action. The button takes the focus in both cases.
    if (PRESSED) PRESS();
    redraw = true;
    akm::ACTIVNOMER = NOMER;
  }

  if (akm::KPRESS && !akm::KSTAT.EXT) {
    if (NCB != 0 && NCB <= LINE.size() &&
        hot_keys.hit(static_cast<byte>(LINE[NCB - 1]), akm::KSTAT.SCAN)) {
      PRESSK();
      PRESS();
      akm::ACTIVNOMER = NOMER;
      // Clearing KPRESS also keeps the PK test below from calling PRESS a second time for the same
      // key.
      akm::KPRESS = false;
      redraw = true;
    }
    if (akm::KPRESS && akm::ACTIVNOMER == NOMER && akm::KSTAT.SCAN == PK) {
      PRESS();
      akm::ACTIVNOMER = NOMER;
      akm::KPRESS = false;
      redraw = true;
    }
  }

  PRESSED = false;
  if (redraw) {
    DRAW();
    akm::REPFLAG = true;
  }
  if (ACTIV) windos::SETCURSV(windos::CURT::OFF);
}

void WAITBUTTON(byte X, byte Y, byte COL, byte ACOL, byte WCOL, byte TCOL, byte BGR,
                std::string_view caption) {
  const std::int16_t saved = akm::ACTIVNOMER;
  // The focus is set before the button is built because its constructor already draws it, in the
  // active colour when the numbers match. The caller's focus is put back after the loop.
  akm::ACTIVNOMER = 1;
  TBUTTON b(X, Y, COL, ACOL, WCOL, TCOL, BGR, caption, 1);
  do {
    akm::ANALIZKM();
    b.MENEDGER();
  } while (akm::MESSAGE != 1);
  akm::ACTIVNOMER = saved;
  windos::CLRKEYBUF();
  akm::leave_modal();
}

}  // namespace button
