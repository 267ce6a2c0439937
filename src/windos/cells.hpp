// SPDX-License-Identifier: MIT
// Screen cells, attributes and the cursor: strings and single cells at absolute
// or window-relative positions, the current attribute with the monochrome
// override and save slots, the hardware cursor, the background fill.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace windos {

using byte = std::uint8_t;
using word = std::uint16_t;

enum class COORD : byte { W = 0, A = 1 };  // window-relative, absolute
enum class CURT : byte { ON = 0, OFF = 1 };

struct ATRTYPE {
  byte B = 0;
  bool L = false;
};

// A colour scheme of four pairs; PAL(i), i = 1 … 8, views the same bytes.
struct TPALETTE {
  byte COL = 0, BGR = 0, HEADERCOLN = 0, HEADERBGRW = 0, MCOL = 0, MBGR = 0, ACOL = 0, ABGR = 0;
  byte& PAL(int i);
};

inline bool MONOHROME = false;
inline bool CURSVIZ = true;
inline word CURSMASK = 0;
inline std::array<ATRTYPE, 23> ATRM{};  // slots 1 … 22 (index 0 unused)

void PUTCHAR(byte X, byte Y, byte C, COORD M);
void PUTCHARATR(byte X, byte Y, byte T, COORD M);
void PUTNCHARATR(byte X, byte Y, byte T, byte N, COORD M);
byte GETCHARATR(byte X, byte Y, COORD M);
void WRITEABS(byte X, byte Y, std::string_view S);
void WRITEWIND(byte X, byte Y, std::string_view S);
// S on window row Y, centred as the original rule places it while two columns are
// left over; a text that leaves less is centred in the whole width, and one
// wider than the window is cut, ending in "...".
void CENTERWRITE(byte Y, std::string_view S);
void INITSTR(byte X, byte Y, byte N, byte B, COORD M);
byte CONWERTX(byte X);
byte CONWERTY(byte Y);
void CLRSCR();
void CLRWIND(byte F, byte B);
void FON(byte F, byte B);
void NORMATR();
void SETATR(byte F, byte B);
void MEMATR(byte N);
void RSTATR(byte N);
void SETCURSV(CURT V);
byte GETVIDEOPAGE();
byte UPCASE(byte C);
std::string LST(std::int32_t N);
void INWERT(bool& V);
void BEEP();
void NOSOUND();

}  // namespace windos
