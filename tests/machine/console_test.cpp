// SPDX-License-Identifier: MIT
#include "machine/console.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "support/rig.hpp"

namespace {

using namespace console;

// WINDMIN and WINDMAX pack the row in the high byte and the column in the low byte, both from 0:
// 0x184F is row 24, column 79. WHEREX and WHEREY count from 1.
TEST(Console, StartsOnTheWholeScreen) {
  rig::Rig r;
  EXPECT_EQ(TEXTATTR, 0x07);
  EXPECT_EQ(WINDMIN, 0x0000);
  EXPECT_EQ(WINDMAX, 0x184F);
  EXPECT_EQ(WHEREX(), 1);
  EXPECT_EQ(WHEREY(), 1);
}

// A text colour replaces the low four bits, and its 16 becomes bit 7: 20 on 0x17 gives 0x10 + 0x80
// + 4 = 0x94, while a colour below 16 clears that bit. A background uses only its low three bits
// and leaves bit 7 alone, so 15 on 0x1E gives 0x7E.
TEST(Console, TextColourAndBackground) {
  rig::Rig r;
  const struct {
    byte before;
    bool fg;
    byte c;
    byte after;
  } cases[] = {
      {0x17, true, 14, 0x1E},  {0x17, true, 16 + 4, 0x94}, {0x9E, true, 2, 0x12},
      {0xF7, true, 31, 0xFF},  {0x17, false, 4, 0x47},     {0x9E, false, 3, 0xBE},
      {0x1E, false, 15, 0x7E}, {0x8F, false, 0, 0x8F},
  };
  for (const auto& c : cases) {
    TEXTATTR = c.before;
    if (c.fg)
      TEXTCOLOR(c.c);
    else
      TEXTBACKGROUND(c.c);
    EXPECT_EQ(TEXTATTR, c.after) << std::hex << int(c.before) << (c.fg ? " fg " : " bg ")
                                 << int(c.c);
  }
}

TEST(Console, InvalidWindowsAreIgnored) {
  rig::Rig r;
  WINDOW(10, 5, 30, 8);
  GOTOXY(3, 2);
  const struct {
    byte x1, y1, x2, y2;
  } bad[] = {
      {0, 1, 10, 10},  {1, 0, 10, 10}, {11, 1, 10, 10},
      {1, 11, 10, 10}, {1, 1, 81, 25}, {1, 1, 80, 26},
  };
  // Each row breaks one rule: a zero coordinate, a start past its end, or an edge beyond 80 by 25.
  // A refused call must not home the cursor either, which is why it was moved to 3,2 first.
  for (const auto& b : bad) {
    WINDOW(b.x1, b.y1, b.x2, b.y2);
    EXPECT_EQ(WINDMIN, 0x0409);
    EXPECT_EQ(WINDMAX, 0x071D);
    EXPECT_EQ(WHEREX(), 3);
    EXPECT_EQ(WHEREY(), 2);
  }
  WINDOW(80, 25, 80, 25);  // one cell is a valid window
  EXPECT_EQ(WINDMIN, 0x184F);
  EXPECT_EQ(WINDMAX, 0x184F);
}

TEST(Console, CursorIsRelativeToTheWindow) {
  rig::Rig r;
  WINDOW(11, 6, 20, 9);
  EXPECT_EQ(r.cursor().column, 10);
  EXPECT_EQ(r.cursor().row, 5);
  // Window and screen positions differ by the window's origin: column 11 + 10 - 1 = 20 and row 6 +
  // 4 - 1 = 9, which the rig counts from 0 as 19 and 8.
  GOTOXY(10, 4);
  EXPECT_EQ(WHEREX(), 10);
  EXPECT_EQ(WHEREY(), 4);
  EXPECT_EQ(r.cursor().column, 19);
  EXPECT_EQ(r.cursor().row, 8);
  // Outside positions are ignored, not clamped: clamping 11,1 would move the cursor to row 1.
  for (auto [x, y] : {std::pair<byte, byte>{11, 1}, {1, 5}, {0, 1}, {1, 0}}) {
    GOTOXY(x, y);
    EXPECT_EQ(WHEREX(), 10);
    EXPECT_EQ(WHEREY(), 4);
  }
}

TEST(Console, WriteWrapsAndClrScrStaysInside) {
  rig::Rig r;
  TEXTATTR = 0x1F;
  WINDOW(1, 1, 80, 25);
  // Three full rows of 80, so that the small window has filled cells on every side.
  WRITE(std::string(240, '#'));
  WINDOW(5, 2, 8, 3);
  TEXTATTR = 0x70;
  CLRSCR();
  WRITE("abcdef");
  EXPECT_EQ(r.row(1).substr(0, 10), "##########");
  EXPECT_EQ(r.row(2).substr(0, 10), "####abcd##");
  EXPECT_EQ(r.row(3).substr(0, 10), "####ef  ##");
  EXPECT_EQ(r.row(4).substr(0, 10), "          ");
  EXPECT_EQ(r.attr(5, 2), 0x70);
  EXPECT_EQ(r.attr(4, 2), 0x1F);
  EXPECT_EQ(WHEREX(), 3);
  EXPECT_EQ(WHEREY(), 2);
}

TEST(Console, LineEndOnTheLastRowScrollsTheWindow) {
  rig::Rig r;
  WINDOW(3, 3, 6, 5);
  CLRSCR();
  // Set after CLRSCR, so the blank row opened by the scroll shows the current attribute and not
  // the one the window was cleared with.
  TEXTATTR = 0x4E;
  WRITELN("one");
  WRITELN("two");
  WRITE("thr");
  EXPECT_EQ(r.text(3, 3, 4), "one ");
  WRITELN();
  EXPECT_EQ(r.text(3, 3, 4), "two ");
  EXPECT_EQ(r.text(3, 4, 4), "thr ");
  EXPECT_EQ(r.text(3, 5, 4), "    ");
  EXPECT_EQ(r.attr(3, 5), 0x4E);
  EXPECT_EQ(r.text(1, 3, 2), "  ");  // outside the window untouched
  EXPECT_EQ(WHEREX(), 1);
  EXPECT_EQ(WHEREY(), 3);
}

// The help viewer scrolls its text region with line ends and INSLINE: nothing
// outside the window may move, on any side of it.
TEST(Console, ScrollingKeepsEverythingOutsideTheWindow) {
  rig::Rig r;
  platform::VideoBuffer& b = platform::active_buffer();
  // Neighbouring cells differ by one letter and cells one row apart by two (80 % 26 = 2), so a
  // shift by a single column or row shows up.
  const auto original = [](long n) { return static_cast<platform::word>(0x1E00 | ('A' + n % 26)); };
  for (long n = 0; n < platform::VideoBuffer::VISIBLE; ++n) b.set_cell(n, original(n));
  WINDOW(20, 10, 60, 14);
  TEXTATTR = 0x30;
  CLRSCR();
  // In five rows the first four line ends only move down; the last three scroll.
  for (int i = 0; i < 7; ++i) WRITELN("line");  // scrolls the window
  GOTOXY(5, 2);
  INSLINE();
  DELLINE();
  GOTOXY(1, 5);
  INSLINE();  // on the last row
  WRITE(std::string(41 * 6, '#'));  // wraps at the right edge and scrolls
  for (long n = 0; n < platform::VideoBuffer::VISIBLE; ++n) {
    const long x = n % 80 + 1, y = n / 80 + 1;
    if (x >= 20 && x <= 60 && y >= 10 && y <= 14) {
      // The background cells had attribute 0x1E, so 0x30 proves that no old cell is left inside.
      EXPECT_EQ(b.cell(n) >> 8, 0x30) << x << ',' << y;
    } else {
      EXPECT_EQ(b.cell(n), original(n)) << x << ',' << y;
    }
  }
}

TEST(Console, ControlCharacters) {
  rig::Rig r;
  WINDOW(1, 1, 10, 3);
  // After "abc" the backspace returns to column 3, where X replaces c; the carriage return goes to
  // column 1, where Y replaces a.
  WRITE("abc\bX\rY");
  EXPECT_EQ(r.text(1, 1, 4), "YbX ");
  WRITE("\a");
  EXPECT_EQ(r.bells(), 1);
  EXPECT_EQ(r.text(1, 1, 4), "YbX ");
}

TEST(Console, InsertAndDeleteLines) {
  rig::Rig r;
  WINDOW(2, 2, 5, 5);
  byte y = 1;
  for (const char* line : {"aaa", "bbb", "ccc", "ddd"}) {
    // Each line is placed with GOTOXY, because a line end after the fourth would scroll the
    // window.
    GOTOXY(1, y++);
    WRITE(line);
  }
  GOTOXY(2, 2);
  TEXTATTR = 0x30;
  INSLINE();
  EXPECT_EQ(r.text(2, 2, 4), "aaa ");
  EXPECT_EQ(r.text(2, 3, 4), "    ");
  EXPECT_EQ(r.attr(2, 3), 0x30);
  EXPECT_EQ(r.text(2, 4, 4), "bbb ");
  EXPECT_EQ(r.text(2, 5, 4), "ccc ");  // "ddd" fell off the bottom
  EXPECT_EQ(r.text(1, 3, 1), " ");
  GOTOXY(1, 1);
  DELLINE();
  EXPECT_EQ(r.text(2, 2, 4), "    ");
  EXPECT_EQ(r.text(2, 3, 4), "bbb ");
  EXPECT_EQ(r.text(2, 4, 4), "ccc ");
  EXPECT_EQ(r.text(2, 5, 4), "    ");
}

TEST(Console, WritesGoToTheActiveBuffer) {
  rig::Rig r;
  platform::set_equipment(0x30);
  WRITE("Ж"_cp);
  // The cast keeps the byte from being sign-extended where char is signed, which would set the
  // attribute bits too.
  EXPECT_EQ(platform::BUFFER1().cell(0), 0x0700 | static_cast<unsigned char>("Ж"_cp[0]));
  EXPECT_EQ(platform::BUFFER2().cell(0), 0x0720);
  EXPECT_EQ(r.text(1, 1, 1), "Ж");
}

TEST(Console, KeysReadAsZeroThenScanCode) {
  rig::Rig r;
  r.key("я").key(rig::Key::F1).key(rig::Key::Enter);
  std::vector<int> got;
  r.run([&] {
    for (;;) got.push_back(READKEY());
  });
  // An extended key takes two reads, 0 and then its scan code, so three keys give four values.
  EXPECT_EQ(got, (std::vector<int>{0xEF, 0, 59, 13}));
  EXPECT_FALSE(KEYPRESSED());
}

}  // namespace
