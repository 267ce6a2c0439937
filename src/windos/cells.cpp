// SPDX-License-Identifier: MIT
#include "windos/cells.hpp"

#include <algorithm>

#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"

namespace windos {

namespace {

// With COORD::W, X and Y are replaced by their absolute values, so the caller must pass variables
// it can spare; PUTCHAR, PUTCHARATR and GETCHARATR hand over their own by-value parameters. The
// result counts cells, and those callers double it: the character is byte 2n, its attribute byte
// 2n + 1.
long cell_number(byte& X, byte& Y, COORD M) {
  if (M == COORD::W) {
    X = CONWERTX(X);
    Y = CONWERTY(Y);
  }
  return platform::VideoBuffer::index(X, Y);
}

// WINDMIN and WINDMAX pack a column in the low byte and a row in the high byte; these two take
// them apart.
byte lo(word w) { return static_cast<byte>(w & 0xFF); }
byte hi(word w) { return static_cast<byte>(w >> 8); }

// WRITEABS step 2: every character with TEXTATTR, absolute, unclipped.
void put_string(byte X, byte Y, std::string_view S) {
  for (std::size_t i = 0; i < S.size(); ++i) {
    const auto x = static_cast<byte>(X + i);
    PUTCHAR(x, Y, static_cast<byte>(S[i]), COORD::A);
    PUTCHARATR(x, Y, console::TEXTATTR, COORD::A);
  }
}

// Hides the pointer if it stands on row Y; returns whether it did.
bool hide_on_row(byte Y) {
  // The pointer's row is compared as it comes, so Y must already be absolute.
  word mx = 0, my = 0;
  mouse::GETMOUSEXY(mx, my);
  if (my != Y) return false;
  mouse::HIDEMOUSE();
  return true;
}

// In the order the fields are declared, so that PAL can reach them by number.
constexpr byte TPALETTE::*PALETTE_BYTES[8] = {
    &TPALETTE::COL,  &TPALETTE::BGR,  &TPALETTE::HEADERCOLN, &TPALETTE::HEADERBGRW,
    &TPALETTE::MCOL, &TPALETTE::MBGR, &TPALETTE::ACOL,       &TPALETTE::ABGR};

}  // namespace

// An index out of range is clamped: 0 gives COL, 9 gives ABGR. The reference lets the caller write
// the field too.
byte& TPALETTE::PAL(int i) { return this->*PALETTE_BYTES[std::clamp(i, 1, 8) - 1]; }

void PUTCHAR(byte X, byte Y, byte C, COORD M) {
  platform::active_buffer().set_byte(2 * cell_number(X, Y, M), C);
}

void PUTCHARATR(byte X, byte Y, byte T, COORD M) {
  platform::active_buffer().set_byte(2 * cell_number(X, Y, M) + 1, T);
}

// The int counter lets N = 255 end, which a byte counter would never do. N = 0 writes nothing.
void PUTNCHARATR(byte X, byte Y, byte T, byte N, COORD M) {
  for (int i = 1; i <= N; ++i) PUTCHARATR(static_cast<byte>(X + i - 1), Y, T, M);
}

byte GETCHARATR(byte X, byte Y, COORD M) {
  return platform::active_buffer().byte_at(2 * cell_number(X, Y, M) + 1);
}

void WRITEABS(byte X, byte Y, std::string_view S) {
  const bool hidden = hide_on_row(Y);
  put_string(X, Y, S);
  if (hidden) mouse::SHOWMOUSE();
}

// Converted first, because hide_on_row and put_string expect absolute positions. Only the start is
// clamped to the window; the characters after it are not.
void WRITEWIND(byte X, byte Y, std::string_view S) {
  X = CONWERTX(X);
  Y = CONWERTY(Y);
  hide_on_row(Y);
  put_string(X, Y, S);
  mouse::SHOWMOUSE();  // always, whether or not it was hidden
}

void CENTERWRITE(byte Y, std::string_view S) {
  mouse::HIDEMOUSE();
  const int width = lo(console::WINDMAX) - lo(console::WINDMIN) + 1;
  // One less than the columns left over. In a window 80 wide, 10 characters give d = 69 and start
  // at column 34. In one 20 wide, 18 characters give d = 1 and start at column 2, while 20 give d
  // = -1 and start at column 1.
  const int d = width - 1 - static_cast<int>(S.size());
  if (d > 1) {
    put_string(CONWERTX(static_cast<byte>(d / 2)), CONWERTY(Y), S);
  } else if (d >= -1) {
    // Too wide for the margin the rule above keeps: centred in the whole width.
    put_string(CONWERTX(static_cast<byte>((d + 1) / 2 + 1)), CONWERTY(Y), S);
  } else {
    // Wider than the window: its start, with "..." for the rest.
    std::string cut(S.substr(0, static_cast<std::size_t>(std::max(0, width - 3))));
    // Cutting the dots as well keeps the result exactly as wide as the window: 17 characters and
    // "..." at width 20, just ".." at width 2.
    cut += std::string_view("...").substr(0, static_cast<std::size_t>(width) - cut.size());
    put_string(CONWERTX(1), CONWERTY(Y), cut);
  }
  mouse::SHOWMOUSE();
}

// Paints N blanks on background B. They go out one at a time so that window columns are each
// converted and clamped.
void INITSTR(byte X, byte Y, byte N, byte B, COORD M) {
  mouse::HIDEMOUSE();
  const byte saved = console::TEXTATTR;
  SETATR(15, B);
  for (int i = 1; i <= N; ++i) {
    const auto x = static_cast<byte>(X + i - 1);
    if (M == COORD::W)
      WRITEWIND(x, Y, " ");
    else
      WRITEABS(x, Y, " ");
  }
  console::TEXTATTR = saved;
  mouse::SHOWMOUSE();
}

// Window column X to absolute: an 8-bit sum, clamped to one past the right edge only.
byte CONWERTX(byte X) {
  const auto x = static_cast<byte>(X + lo(console::WINDMIN));
  return std::min<byte>(x, static_cast<byte>(lo(console::WINDMAX) + 1));
}

// With high bytes 9 and 13 in WINDMIN and WINDMAX, row 3 becomes 12, and row 10 is held at 14.
byte CONWERTY(byte Y) {
  const auto y = static_cast<byte>(Y + hi(console::WINDMIN));
  return std::min<byte>(y, static_cast<byte>(hi(console::WINDMAX) + 1));
}

void CLRSCR() { console::CLRSCR(); }

// F and B stay the current attribute afterwards.
void CLRWIND(byte F, byte B) {
  mouse::HIDEMOUSE();
  SETATR(F, B);
  CLRSCR();
  mouse::SHOWMOUSE();
}

// BIOS function 09h repeats a character from the cursor position without moving it, so the cursor
// is first sent to the top left corner of the page that function 0Fh reports. It stays there, and
// F and B stay current.
void FON(byte F, byte B) {
  SETATR(F, B);
  mouse::HIDEMOUSE();
  platform::Regs r;
  r.setAH(0x0F);
  platform::VIDEO_BIOS(r);
  const byte page = r.BH();
  r = {};
  r.setAH(0x02);
  r.setBH(page);
  r.DX = 0;  // row 0, column 0
  platform::VIDEO_BIOS(r);
  r = {};
  r.setAH(0x09);
  r.setAL(176);
  r.setBH(page);
  r.setBL(console::TEXTATTR);
  r.CX = 4640;
  platform::VIDEO_BIOS(r);
  mouse::SHOWMOUSE();
}

void NORMATR() {
  console::TEXTCOLOR(15);
  console::TEXTBACKGROUND(0);
}

// In monochrome mode F and B are ignored and the pair is the one NORMATR sets.
void SETATR(byte F, byte B) {
  if (MONOHROME) {
    console::TEXTCOLOR(15);
    console::TEXTBACKGROUND(0);
  } else {
    console::TEXTCOLOR(F);
    console::TEXTBACKGROUND(B);
  }
}

// L marks the slot as filled, so RSTATR leaves TEXTATTR alone for a slot never saved. Restoring
// does not empty the slot.
void MEMATR(byte N) {
  if (N >= ATRM.size()) return;
  ATRM[N] = {console::TEXTATTR, true};
}

void RSTATR(byte N) {
  if (N >= ATRM.size()) return;
  if (ATRM[N].L) console::TEXTATTR = ATRM[N].B;
}

void SETCURSV(CURT V) {
  const byte page = GETVIDEOPAGE();
  platform::Regs r;
  if (V == CURT::OFF) {
    // The shape is read only while the cursor is visible; a second OFF would otherwise save the
    // hidden shape, and ON could not bring the cursor back.
    if (CURSVIZ) {
      r.setAH(0x03);
      r.setBH(page);
      platform::VIDEO_BIOS(r);
      CURSMASK = r.CX;
    }
    r = {};
    r.setAH(0x01);
    // Bit 5 of CH switches the cursor off.
    r.CX = 0x2000;
    platform::VIDEO_BIOS(r);
    CURSVIZ = false;
  } else if (!CURSVIZ) {
    r.setAH(0x01);
    r.CX = CURSMASK;
    platform::VIDEO_BIOS(r);
    CURSVIZ = true;
  }
}

byte GETVIDEOPAGE() {
  platform::Regs r;
  r.setAH(0x0F);
  platform::VIDEO_BIOS(r);
  return r.BH();
}

// CP866 keeps its Cyrillic capitals together from 128 but splits the small letters, hence two
// distances: 160 becomes 128, and 224 becomes 144.
byte UPCASE(byte C) {
  if (C >= 97 && C <= 122) return static_cast<byte>(C - 32);   // a … z
  if (C >= 160 && C <= 175) return static_cast<byte>(C - 32);  // а … п
  if (C >= 224 && C <= 239) return static_cast<byte>(C - 80);  // р … я
  if (C == 241) return 240;                                    // ё
  return C;
}

std::string LST(std::int32_t N) { return std::to_string(N); }

void INWERT(bool& V) { V = !V; }

void BEEP() {
  platform::Regs r;
  // Teletype output of character 7 sounds the bell instead of printing.
  r.setAH(0x0E);
  r.setAL(7);
  platform::VIDEO_BIOS(r);
}

// Bits 0 and 1 of port 61h drive the speaker; the others are written back as read.
void NOSOUND() {
  const byte v = platform::PORT_IN(0x61);
  platform::PORT_OUT(0x61, static_cast<byte>(v & ~0x03));
}

}  // namespace windos
