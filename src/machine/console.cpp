// SPDX-License-Identifier: MIT
// The text console on top of the machine: the window, the attribute, the
// cursor (the hardware cursor itself) and text output into the active video memory.
#include "machine/console.hpp"

#include "machine/machine.hpp"

namespace console {

namespace {

using platform::Regs;
using platform::VideoBuffer;

int left() {
  return WINDMIN & 0xFF;
}
int top() {
  return WINDMIN >> 8;
}
int right() {
  return WINDMAX & 0xFF;
}
int bottom() {
  return WINDMAX >> 8;
}

// The hardware cursor, 0-based.
void get_cursor(int& column, int& row) {
  const platform::CursorState c = platform::cursor();
  column = c.column;
  row = c.row;
}

void set_cursor(int column, int row) {
  Regs r;
  r.setAH(0x02);
  r.setBH(0);
  r.setDH(static_cast<byte>(row));
  r.setDL(static_cast<byte>(column));
  platform::VIDEO_BIOS(r);
}

void put(int column, int row, byte ch) {
  platform::active_buffer().set_cell(row * VideoBuffer::COLUMNS + column,
                                     static_cast<word>(ch | (TEXTATTR << 8)));
}

void blank_row(int row) {
  for (int x = left(); x <= right(); ++x) put(x, row, ' ');
}

void copy_row(int from, int to) {
  VideoBuffer& b = platform::active_buffer();
  for (int x = left(); x <= right(); ++x)
    b.set_cell(to * VideoBuffer::COLUMNS + x, b.cell(from * VideoBuffer::COLUMNS + x));
}

// Rows first … bottom move up by one; the bottom row becomes blank.
void scroll_up(int first) {
  for (int y = first; y < bottom(); ++y) copy_row(y + 1, y);
  blank_row(bottom());
}

// Rows first … bottom−1 move down by one; the first row becomes blank.
void scroll_down(int first) {
  for (int y = bottom(); y > first; --y) copy_row(y - 1, y);
  blank_row(first);
}

}  // namespace

void reset() {
  TEXTATTR = 0x07;
  WINDMIN = 0x0000;
  WINDMAX = 0x184F;
  set_cursor(0, 0);
}

void TEXTCOLOR(byte c) {
  TEXTATTR = static_cast<byte>((TEXTATTR & 0x70) | (c & 0x0F) | (c >= 16 ? 0x80 : 0));
}

void TEXTBACKGROUND(byte c) {
  TEXTATTR = static_cast<byte>((TEXTATTR & 0x8F) | ((c & 0x07) << 4));
}

void WINDOW(byte x1, byte y1, byte x2, byte y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > VideoBuffer::COLUMNS || y2 > VideoBuffer::ROWS)
    return;
  WINDMIN = static_cast<word>((x1 - 1) | ((y1 - 1) << 8));
  WINDMAX = static_cast<word>((x2 - 1) | ((y2 - 1) << 8));
  set_cursor(left(), top());
}

void CLRSCR() {
  for (int y = top(); y <= bottom(); ++y) blank_row(y);
  set_cursor(left(), top());
}

void GOTOXY(byte x, byte y) {
  const int column = left() + x - 1, row = top() + y - 1;
  if (x < 1 || y < 1 || column > right() || row > bottom()) return;
  set_cursor(column, row);
}

byte WHEREX() {
  int column, row;
  get_cursor(column, row);
  return static_cast<byte>(column - left() + 1);
}

byte WHEREY() {
  int column, row;
  get_cursor(column, row);
  return static_cast<byte>(row - top() + 1);
}

void INSLINE() {
  int column, row;
  get_cursor(column, row);
  if (row < top() || row > bottom()) return;
  scroll_down(row);
}

void DELLINE() {
  int column, row;
  get_cursor(column, row);
  if (row < top() || row > bottom()) return;
  scroll_up(row);
}

void WRITE(std::string_view s) {
  int column, row;
  get_cursor(column, row);
  // A cursor outside the window (moved there by the video service) starts at
  // the window's nearest edge.
  if (column < left() || column > right()) column = left();
  if (row < top()) row = top();
  if (row > bottom()) row = bottom();
  auto next_line = [&] {
    if (row < bottom()) {
      ++row;
    } else {
      scroll_up(top());
    }
  };
  for (char c : s) {
    const auto ch = static_cast<byte>(c);
    switch (ch) {
      case 13:
        column = left();
        break;
      case 10:
        next_line();
        break;
      case 8:
        if (column > left()) --column;
        break;
      case 7: {
        Regs r;
        r.setAH(0x0E);
        r.setAL(7);
        platform::VIDEO_BIOS(r);
        break;
      }
      default:
        put(column, row, ch);
        if (++column > right()) {
          column = left();
          next_line();
        }
        break;
    }
  }
  set_cursor(column, row);
}

void WRITELN(std::string_view s) {
  WRITE(s);
  WRITE("\r\n");
}

}  // namespace console
