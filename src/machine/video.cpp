// SPDX-License-Identifier: MIT
// The video memories, the equipment byte and the video service.
#include "machine/video.hpp"

#include "machine/machine_state.hpp"

namespace platform {

// Holds no state itself: the equipment byte, both video memories and the cursor live in the object
// m() returns. VIDEO_BIOS takes a function number in AH, reads and answers through the same
// registers, and draws into whichever memory active_buffer() picks at that moment. An unknown
// function number changes nothing.
byte equipment() {
  return m().equipment;
}
void set_equipment(byte value) {
  m().equipment = value;
}

VideoBuffer& BUFFER1() {
  return m().buffer1;
}
VideoBuffer& BUFFER2() {
  return m().buffer2;
}
VideoBuffer& active_buffer() {
  Machine& mm = m();
  // Both bits must be set: 0x30 gives buffer1, while 0x10, 0x20 and 0x00 give buffer2.
  return (mm.equipment & 0x30) == 0x30 ? mm.buffer1 : mm.buffer2;
}

void VIDEO_BIOS(Regs& r) {
  Machine& mm = m();
  CursorState& c = mm.cursor;
  switch (r.AH()) {
    case 0x0F:
      r.setAL(3);
      r.setAH(80);
      r.setBH(0);
      break;
    case 0x02:
      if (r.BH() == 0) {
        c.row = r.DH();
        c.column = r.DL();
      }
      break;
    case 0x03:
      r.CX = c.shape;
      r.setDH(static_cast<byte>(c.row));
      r.setDL(static_cast<byte>(c.column));
      break;
    case 0x01:
      c.shape = r.CX;
      break;
    case 0x09: {
      VideoBuffer& b = active_buffer();
      const long start = static_cast<long>(c.row) * VideoBuffer::COLUMNS + c.column;
      const word w = static_cast<word>(r.AL() | (r.BL() << 8));
      // From row 24, column 79, start is 1999; larger counts run on into the cells below the
      // screen.
      for (long i = 0; i < r.CX && start + i < VideoBuffer::CAPACITY; ++i) b.set_cell(start + i, w);
      break;
    }
    case 0x0E: {
      const byte ch = r.AL();
      if (ch == 7) {
        mm.host->bell();
      } else if (ch == 13) {
        c.column = 0;
      } else if (ch == 10) {
        if (c.row < VideoBuffer::ROWS - 1) ++c.row;
      } else if (ch == 8) {
        if (c.column > 0) --c.column;
      } else {
        VideoBuffer& b = active_buffer();
        const long n = static_cast<long>(c.row) * VideoBuffer::COLUMNS + c.column;
        // Byte 2n is the character alone, so the cell keeps its attribute.
        b.set_byte(n * 2, ch);
        if (++c.column >= VideoBuffer::COLUMNS) {
          c.column = 0;
          if (c.row < VideoBuffer::ROWS - 1) ++c.row;
        }
      }
      break;
    }
    default:
      break;
  }
}

CursorState cursor() {
  return m().cursor;
}

}  // namespace platform
