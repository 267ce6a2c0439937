// SPDX-License-Identifier: MIT
// The text console: current attribute, current window and cursor, text output,
// and the keyboard. It writes into the video memory the equipment byte selects
// and moves the hardware cursor.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

using byte = std::uint8_t;
using word = std::uint16_t;

// The current output attribute, read and written directly.
inline byte TEXTATTR = 0x07;
// Current window corners, 0-based: column in the low byte, row in the high byte.
inline word WINDMIN = 0x0000;
inline word WINDMAX = 0x184F;

// Back to the start-up state (whole screen, attribute 07h, cursor home).
void reset();

bool KEYPRESSED();  // a keystroke waits; never blocks
byte READKEY();     // next keystroke, waiting if none; an extended key reads 0 then its scan code

void TEXTCOLOR(byte c);       // c ≥ 16 adds blink
void TEXTBACKGROUND(byte c);  // c mod 8

// 1-based corners. An invalid rectangle (X1 > X2, Y1 > Y2, a zero coordinate,
// a corner beyond the screen) is ignored; a valid one homes the cursor.
void WINDOW(byte x1, byte y1, byte x2, byte y2);
void CLRSCR();
void GOTOXY(byte x, byte y);  // relative to the window; outside it is ignored
byte WHEREX();
byte WHEREY();
void INSLINE();   // blank line in TEXTATTR at the cursor row; rows below move down
void DELLINE();   // the cursor row is removed; rows below move up

// Text output at the cursor in TEXTATTR. CR returns to column 1, LF goes down a
// row (on the last row the window scrolls up), BS steps back, BEL rings; other
// characters are written as they are, wrapping at the window's right edge.
void WRITE(std::string_view s);
void WRITELN(std::string_view s = {});

}  // namespace console
