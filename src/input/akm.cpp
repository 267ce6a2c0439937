// SPDX-License-Identifier: MIT
#include "input/akm.hpp"

#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "machine/mouse_service.hpp"

namespace akm {

namespace {

MSTATUS OLDMSTAT{};          // the mouse state of the previous poll that read the mouse
bool MOVED = false;          // the pointer moved in this poll
std::int32_t REPCOUNT = 0;   // auto-repeat counter, in polls
std::int16_t OLDACTIV = 0;   // the focus number seen by the previous focus step

bool held(const MSTATUS& m) { return m.K1 || m.K2 || m.K3; }

}  // namespace

void initialise() {
  KSTAT = KSTATUS{};
  MSTAT = MSTATUS{};
  KPRESS = false;
  MPRESS = false;
  SPRESS = false;
  MESSAGE = 0;
  ACTIVNOMER = 1;
  REPFLAG = false;
  DELAYTOREP = 100;
  DELAYINREP = 200;
  AUTOPOWT = false;
  AUTOPOWTRM = true;
  COL_IN_HELP = 0;
  BGR_IN_HELP = 3;
  OLDMSTAT = MSTAT;
  MOVED = false;
  REPCOUNT = 0;
  OLDACTIV = 0;
}

byte nav_code(bool ext, byte scan) {
  if (!ext) {
    switch (scan) {
      case 27: return DD_ESC;
      case 13: return DD_ENTER;
      case 32: return DD_SPACE;
      case 9: return DD_TAB;
      default: return DD_NONE;
    }
  }
  switch (scan) {
    case 15: return DD_SHIFTTAB;
    case 79: return DD_END;
    case 80: return DD_DOWN;
    case 81: return DD_PGDN;
    case 75: return DD_LEFT;
    case 77: return DD_RIGHT;
    case 71: return DD_HOME;
    case 72: return DD_UP;
    case 73: return DD_PGUP;
    case 82: return DD_INS;
    case 83: return DD_DEL;
    default:
      if (scan >= 59 && scan <= 68) return static_cast<byte>(scan - 38);  // F1 … F10
      return DD_NONE;
  }
}

void ANKM() {
  MPRESS = false;
  KPRESS = false;
  MESSAGE = 0;
  MSTAT.K1 = MSTAT.K2 = MSTAT.K3 = MSTAT.CLICK = false;

  // Repaint pass: an empty event, nothing read.
  if (REPFLAG) {
    REPFLAG = false;
    SPRESS = true;
    return;
  }

  // The auto-repeat of a held button counts polls: while it is on, the poll
  // comes at least once a tick. Nothing else in a poll changes without input.
  if (AUTOPOWT && (OLDMSTAT.K1 || OLDMSTAT.K3)) platform::idle_until(platform::TIMER() + 1);
  // Sleeps until a key, a pointer change or what the loop named, so an idle loop does not spin.
  platform::idle();

  if (mouse::MOUSEINWORK) {
    mouse::ASKMOUSE(MSTAT.X, MSTAT.Y, MSTAT.K1, MSTAT.K2, MSTAT.K3);
  } else {
    MSTAT.X = 0;
    MSTAT.Y = 0;
    MSTAT.K1 = MSTAT.K2 = MSTAT.K3 = false;
  }
  // Buttons a key let go of (their release was lost) end without a click: a
  // release nobody made must not act where the pointer happens to be.
  if (platform::take_hold_ended_by_key()) OLDMSTAT.K1 = OLDMSTAT.K2 = OLDMSTAT.K3 = false;
  MOVED = MSTAT.X != OLDMSTAT.X || MSTAT.Y != OLDMSTAT.Y;
  if (held(MSTAT)) MPRESS = true;  // while a button is held, every poll is a mouse event
  MSTAT.CLICK = MSTAT.K1 != OLDMSTAT.K1 || MSTAT.K3 != OLDMSTAT.K3;  // middle never clicks
  if (MSTAT.CLICK || (MOVED && AUTOPOWTRM)) REPCOUNT = 0;
  if (AUTOPOWT && !MOVED) {
    if (MSTAT.K1 || MSTAT.K3) ++REPCOUNT;
    if (REPCOUNT >= DELAYTOREP + DELAYINREP) {
      MSTAT.CLICK = true;
      MPRESS = true;
      REPCOUNT = DELAYTOREP;
    }
  }
  if (MSTAT.CLICK) MPRESS = true;
  OLDMSTAT = MSTAT;

  if (console::KEYPRESSED()) {
    KPRESS = true;
    KSTAT.SCAN = console::READKEY();
    if (KSTAT.SCAN == 0) {
      KSTAT.SCAN = console::READKEY();
      KSTAT.EXT = true;
    } else {
      KSTAT.EXT = false;
    }
    KSTAT.DD = nav_code(KSTAT.EXT, KSTAT.SCAN);
    KSTAT.DDB = KSTAT.DD != DD_NONE;
  }

  SPRESS = MPRESS || KPRESS;
}

void ANALIZKM() {
  do {
    ANKM();
  } while (!SPRESS);
}

void MENEDGER(std::int16_t MIN, std::int16_t MAX) {
  if (KPRESS) {
    switch (KSTAT.DD) {
      case DD_TAB:
      case DD_DOWN:
      case DD_RIGHT:
        ++ACTIVNOMER;
        KPRESS = false;
        break;
      case DD_SHIFTTAB:
      case DD_UP:
      case DD_LEFT:
        --ACTIVNOMER;
        KPRESS = false;
        break;
      default:
        break;
    }
  }
  if (ACTIVNOMER < MIN) ACTIVNOMER = MAX;
  if (ACTIVNOMER > MAX) ACTIVNOMER = MIN;
  if (ACTIVNOMER != OLDACTIV) REPFLAG = true;
  OLDACTIV = ACTIVNOMER;
}

void leave_modal() {
  // The buttons of the last poll that read the mouse: a repaint pass clears
  // MSTAT's buttons without reading them, OLDMSTAT keeps what was read. A key
  // ends the wait unread: it let go of the buttons (end_hold_on_key), and it
  // is the caller's.
  while (held(OLDMSTAT) && !console::KEYPRESSED()) ANKM();
  KPRESS = false;
  MPRESS = false;
  MESSAGE = 0;
}

}  // namespace akm
