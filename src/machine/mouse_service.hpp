// SPDX-License-Identifier: MIT
// The mouse driver and the pointer state the host feeds it.
#pragma once

#include "machine/regs.hpp"

namespace platform {

// AX = 21h: reset, AX := FFFFh when a pointer device is present (else 0).
// 1 show, 2 hide, 3 read: BX := buttons (bit 0 left, 1 right, 2 middle),
// CX, DX := x, y in pixels (8 per cell). Harmless without a device.
void MOUSE_DRIVER(Regs& r);

// Input from the host.
void set_mouse_present(bool present);
void set_mouse(int column, int row, unsigned buttons);  // 1-based cells, clamped to 80×25

// A key arrived: buttons still held are let go, since a terminal that sends a
// key while a button is down has lost the release (or the release happened
// where it reports nothing). Called for every keystroke the host delivers.
void end_hold_on_key();
// The last key let go of buttons since the previous call: the release was not
// the user's, and the poll that sees it reports no click.
bool take_hold_ended_by_key();

// The pointer is shown (the driver's show count is at its top) and a device answered.
bool pointer_shown();
bool mouse_present();

}  // namespace platform
