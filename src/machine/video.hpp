// SPDX-License-Identifier: MIT
// The video memories, the equipment byte that picks one, the video service
// and the cursor it keeps.
#pragma once

#include <cstddef>
#include <vector>

#include "machine/regs.hpp"

namespace platform {

// Bits 4–5 both set = monochrome adapter. The machine reports a colour adapter
// unless a test sets otherwise.
byte equipment();
void set_equipment(byte value);

// ---- video memory --------------------------------------------------------------

// A text video memory. Cell n (0-based, n = (Y−1)·80 + (X−1)) is one word: the
// character in the low byte, the attribute in the high byte, so that byte 2n is
// the character and 2n+1 the attribute. Cells 0 … 1999 are the visible screen;
// the memory goes on beyond them (a fill of 4640 cells lands there) and any
// access outside the memory reads 0 and writes nothing.
class VideoBuffer {
 public:
  static constexpr long COLUMNS = 80;
  static constexpr long ROWS = 25;
  static constexpr long VISIBLE = COLUMNS * ROWS;
  static constexpr long CAPACITY = 8192;  // cells

  word cell(long n) const { return in(n) ? cells_[static_cast<std::size_t>(n)] : 0; }
  void set_cell(long n, word w) {
    if (in(n)) cells_[static_cast<std::size_t>(n)] = w;
  }
  byte byte_at(long offset) const {
    const word w = cell(offset >> 1);
    return static_cast<byte>((offset & 1) ? (w >> 8) : w);
  }
  void set_byte(long offset, byte b) {
    const long n = offset >> 1;
    if (!in(n)) return;
    word& w = cells_[static_cast<std::size_t>(n)];
    w = (offset & 1) ? static_cast<word>((w & 0x00FF) | (b << 8)) : static_cast<word>((w & 0xFF00) | b);
  }
  // 1-based screen position, linear past column 80.
  static long index(long x, long y) { return (y - 1) * COLUMNS + (x - 1); }
  const word* data() const { return cells_.data(); }
  void clear() { cells_.assign(static_cast<std::size_t>(CAPACITY), 0x0720); }

 private:
  static bool in(long n) { return n >= 0 && n < CAPACITY; }
  std::vector<word> cells_ = std::vector<word>(static_cast<std::size_t>(CAPACITY), 0x0720);
};

VideoBuffer& BUFFER1();  // monochrome adapter
VideoBuffer& BUFFER2();  // colour adapter
VideoBuffer& active_buffer();  // the one the equipment byte selects

// AH = 0Fh: BH := active page (0). 02h: cursor of page BH to row DH, column DL
// (0-based). 09h: AL with attribute BL, CX times, from the cursor (linear, the
// cursor stays). 03h: CX := cursor shape, DX := position. 01h: shape := CX
// (bit 5 of CH set hides the cursor). 0Eh: teletype AL (7 rings the bell).
void VIDEO_BIOS(Regs& r);

// What the host shows of the cursor.
struct CursorState {
  int column = 0, row = 0;  // 0-based
  word shape = 0x0607;
  bool visible() const { return (shape & 0x2000) == 0; }
};
CursorState cursor();

}  // namespace platform
