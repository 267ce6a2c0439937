// SPDX-License-Identifier: MIT
// The pointer: a thin wrapper over the mouse driver that keeps its show/hide
// count balanced.
#pragma once

#include <cstdint>

namespace mouse {

using byte = std::uint8_t;
using word = std::uint16_t;

inline bool MOUSEINWORK = false;   // a driver answered the reset
inline bool MOUSETEXTMODE = true;  // convert pixels to text cells
inline byte MOUSETX = 8, MOUSETY = 8;

// Pointer shape records of the driver; declared, not used.
struct TTEXTCURSOR {
  byte TIP = 0;
  word SCREENMASK = 0, CURSORMASK = 0;  // STARTRAZW, ENDRAZW share these places
};
struct TGRAPHCURSOR {
  word SCREENMASK[16]{}, CURSORMASK[16]{};
  word HOT_X = 0, HOT_Y = 0;
};

// The unit's start-up: MOUSEINWORK := INITMOUSE.
void initialise();

bool INITMOUSE();   // reset; true if a driver answered
void SHOWMOUSE();   // unless already shown
void HIDEMOUSE();   // if shown
void GETMOUSEXY(word& x, word& y);
void ASKMOUSE(word& x, word& y, bool& k1, bool& k2, bool& k3);

}  // namespace mouse
