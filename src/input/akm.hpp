// SPDX-License-Identifier: MIT
// The event state and the poll: one poll reads the pointer and at most one key
// and publishes them here; every window then runs its dispatch pass over its
// controls, and the focus step moves the focus on with the keys nobody used.
#pragma once

#include <cstdint>

namespace akm {

using byte = std::uint8_t;
using word = std::uint16_t;

struct KSTATUS {
  byte SCAN = 0;     // character code, or the scan code of an extended key
  bool EXT = false;  // extended key
  bool DDB = false;  // DD holds a navigation code
  byte DD = 0;       // navigation code, 255 = none
};

struct MSTATUS {
  word X = 0, Y = 0;  // 1-based cell
  bool K1 = false, K2 = false, K3 = false;  // left, middle, right held
  bool CLICK = false;  // left or right changed state (or an auto-repeat tick)
};

// Navigation codes.
enum : byte {
  DD_ESC = 0, DD_END = 1, DD_DOWN = 2, DD_PGDN = 3, DD_LEFT = 4, DD_RIGHT = 6, DD_HOME = 7,
  DD_UP = 8, DD_PGUP = 9, DD_INS = 10, DD_DEL = 11, DD_ENTER = 13, DD_F1 = 21, DD_F2 = 22,
  DD_F3 = 23, DD_F4 = 24, DD_F5 = 25, DD_F6 = 26, DD_F7 = 27, DD_F8 = 28, DD_F9 = 29, DD_F10 = 30,
  DD_SPACE = 32, DD_TAB = 90, DD_SHIFTTAB = 91, DD_NONE = 255
};

inline KSTATUS KSTAT{};
inline MSTATUS MSTAT{};
inline bool KPRESS = false;
inline bool MPRESS = false;
inline bool SPRESS = false;
inline std::int16_t MESSAGE = 0;
inline std::int16_t ACTIVNOMER = 1;
inline bool REPFLAG = false;
inline std::int32_t DELAYTOREP = 100;
inline std::int32_t DELAYINREP = 200;
inline bool AUTOPOWT = false;
inline bool AUTOPOWTRM = true;
inline byte COL_IN_HELP = 0;
inline byte BGR_IN_HELP = 3;

// The unit's start-up: every variable above and the internal state to its initial value.
void initialise();

// Navigation code of a key (by character, or by scan code when extended).
byte nav_code(bool ext, byte scan);

void ANKM();      // one poll; sleeps in idle when nothing new is there, returns with or without an event
void ANALIZKM();  // polls until SPRESS
void MENEDGER(std::int16_t MIN, std::int16_t MAX);  // the focus step

// A modal window returning into its caller's dispatch pass calls this last: it
// lets a click that is still held end (polls until every button is up) and
// leaves no event behind (KPRESS, MPRESS and MESSAGE cleared).
void leave_modal();

}  // namespace akm
