// SPDX-License-Identifier: MIT
// The mouse driver and the pointer state behind it.
#include "machine/mouse_service.hpp"

#include <utility>

#include "machine/machine_state.hpp"

namespace platform {

// Answers the driver calls from pointer state that the host feeds through set_mouse and
// end_hold_on_key. Both mark the pointer dirty on a real change, which ends the program's idle.
// Showing stops counting at 0 while every hide counts down, so two hides need two shows. Cell 80
// reads back as pixel 632.
void MOUSE_DRIVER(Regs& r) {
  Machine& mm = m();
  switch (r.AX) {
    case 0x21:
      mm.show_count = -1;
      r.AX = mm.mouse_present ? 0xFFFF : 0;
      r.BX = mm.mouse_present ? 3 : 0;  // number of buttons
      break;
    case 1:
      if (mm.show_count < 0) ++mm.show_count;
      break;
    case 2:
      --mm.show_count;
      break;
    case 3:
      if (mm.mouse_present) {
        r.BX = static_cast<word>(mm.mouse_buttons & 7);
        r.CX = static_cast<word>((mm.mouse_column - 1) * 8);
        r.DX = static_cast<word>((mm.mouse_row - 1) * 8);
      } else {
        r.BX = r.CX = r.DX = 0;
      }
      break;
    default:
      break;
  }
}

void set_mouse_present(bool present) {
  m().mouse_present = present;
}

void set_mouse(int column, int row, unsigned buttons) {
  Machine& mm = m();
  column = column < 1 ? 1 : column > 80 ? 80 : column;
  row = row < 1 ? 1 : row > 25 ? 25 : row;
  // An unchanged report is dropped here, so it does not wake idle.
  if (column != mm.mouse_column || row != mm.mouse_row || buttons != mm.mouse_buttons) {
    mm.mouse_column = column;
    mm.mouse_row = row;
    mm.mouse_buttons = buttons;
    mm.pointer_dirty = true;
  }
}

void end_hold_on_key() {
  Machine& mm = m();
  // With no button held, a key leaves the flags untouched.
  if (mm.mouse_buttons == 0) return;
  mm.mouse_buttons = 0;
  mm.pointer_dirty = true;
  mm.hold_ended_by_key = true;
}

bool take_hold_ended_by_key() {
  Machine& mm = m();
  // Reading clears the flag, so one release is reported once.
  return std::exchange(mm.hold_ended_by_key, false);
}

bool pointer_shown() {
  Machine& mm = m();
  return mm.mouse_present && mm.show_count >= 0;
}

bool mouse_present() {
  return m().mouse_present;
}

}  // namespace platform
