// SPDX-License-Identifier: MIT
#include "input/mouse.hpp"

#include "machine/machine.hpp"

namespace mouse {

namespace {

// The wrapper has told the driver to show the pointer and not yet to hide it.
// The driver counts shows and hides; this flag keeps that count at 0 or 1.
bool MOUSESHOWN = false;

platform::Regs driver(word function) {
  platform::Regs r;
  r.AX = function;
  platform::MOUSE_DRIVER(r);
  return r;
}

}  // namespace

void initialise() {
  MOUSETEXTMODE = true;
  MOUSETX = 8;
  MOUSETY = 8;
  MOUSEINWORK = INITMOUSE();
  MOUSESHOWN = false;
}

bool INITMOUSE() {
  const platform::Regs r = driver(0x21);
  MOUSESHOWN = false;  // a reset driver keeps its pointer hidden
  return r.AX == 0xFFFF;
}

void SHOWMOUSE() {
  if (!MOUSESHOWN) {
    driver(1);
    MOUSESHOWN = true;
  }
}

void HIDEMOUSE() {
  if (MOUSESHOWN) {
    driver(2);
    MOUSESHOWN = false;
  }
}

void GETMOUSEXY(word& x, word& y) {
  const platform::Regs r = driver(3);
  x = r.CX;
  y = r.DX;
  if (MOUSETEXTMODE) {
    x = static_cast<word>(r.CX / 8);
    y = static_cast<word>(r.DX / 8);
  }
  x = static_cast<word>(x + 1);
  y = static_cast<word>(y + 1);
}

void ASKMOUSE(word& x, word& y, bool& k1, bool& k2, bool& k3) {
  const platform::Regs r = driver(3);
  x = static_cast<word>(r.CX + 1);
  y = static_cast<word>(r.DX + 1);
  if (MOUSETEXTMODE) {
    x = static_cast<word>(static_cast<word>(r.CX + 1) / 8);
    y = static_cast<word>(static_cast<word>(r.DX + 1) / 8);
  }
  x = static_cast<word>(x + 1);
  y = static_cast<word>(y + 1);
  k1 = (r.BX & 1) != 0;  // left
  k3 = (r.BX & 2) != 0;  // right
  k2 = (r.BX & 4) != 0;  // middle
}

}  // namespace mouse
