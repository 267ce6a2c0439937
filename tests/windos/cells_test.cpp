// SPDX-License-Identifier: MIT
// Cells, window-relative arithmetic, attributes, the cursor and the small helpers.
#include <gtest/gtest.h>

#include <climits>

#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "support/session.hpp"
#include "windos/cells.hpp"

namespace {

using testing_support::Session;
using windos::COORD;

// The interior 11 … 30 × 6 … 10.
void small_window() { console::WINDOW(11, 6, 30, 10); }

TEST(Cells, AbsoluteCellsAddressTheBufferLinearly) {
  Session s;
  auto& video = platform::BUFFER2();
  windos::PUTCHAR(1, 1, 'A', COORD::A);
  EXPECT_EQ(video.byte_at(0), 'A');
  EXPECT_EQ(video.byte_at(1), 0x07);  // the attribute is untouched
  windos::PUTCHARATR(80, 25, 0x1E, COORD::A);
  EXPECT_EQ(video.byte_at(3999), 0x1E);
  EXPECT_EQ(video.byte_at(3998), ' ');
  windos::PUTCHAR(81, 3, 'Z', COORD::A);  // column 1 of the next row
  EXPECT_EQ(s.ch(1, 4), 'Z');
  EXPECT_EQ(windos::GETCHARATR(80, 25, COORD::A), 0x1E);
  windos::PUTNCHARATR(79, 2, 0x4F, 3, COORD::A);  // runs on into row 3
  EXPECT_EQ(s.attr(79, 2), 0x4F);
  EXPECT_EQ(s.attr(80, 2), 0x4F);
  EXPECT_EQ(s.attr(1, 3), 0x4F);
  EXPECT_EQ(s.attr(2, 3), 0x07);
}

TEST(Cells, EquipmentByteChoosesTheBufferAtEveryAccess) {
  Session s;
  platform::set_equipment(0x30);  // monochrome adapter
  windos::PUTCHAR(2, 1, 'M', COORD::A);
  EXPECT_EQ(platform::BUFFER1().byte_at(2), 'M');
  EXPECT_EQ(platform::BUFFER2().byte_at(2), ' ');
  platform::set_equipment(0x20);
  windos::PUTCHAR(2, 1, 'C', COORD::A);
  EXPECT_EQ(platform::BUFFER1().byte_at(2), 'M');
  EXPECT_EQ(platform::BUFFER2().byte_at(2), 'C');
  // MONOHROME is about colours only
  windos::MONOHROME = true;
  windos::PUTCHAR(3, 1, 'c', COORD::A);
  EXPECT_EQ(platform::BUFFER2().byte_at(4), 'c');
}

TEST(Cells, WindowRelativeConversion) {
  Session s;
  small_window();
  struct Case {
    windos::byte in, x, y;
  } const cases[] = {
      {1, 11, 6},    // first column and row
      {5, 15, 10},   // the bottom row
      {20, 30, 10},  // the right edge
      {50, 30, 10},  // past the edges: on the edges
      {200, 30, 10},
      {0, 10, 5},    // no lower clamp: just left of and above the window
      {250, 4, 255}, // 8-bit sums: 250 + 10 wraps to 4 (below the edge); 250 + 5 = 255, clamped
      {251, 5, 0},   // 251 + 5 wraps to 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windos::CONWERTX(c.in), c.x) << int(c.in);
    EXPECT_EQ(windos::CONWERTY(c.in), std::min<int>(c.y, 10)) << int(c.in);
  }
}

TEST(Cells, WriteWindClampsOnlyTheStart) {
  Session s;
  small_window();
  windos::WRITEWIND(1, 1, "X");
  EXPECT_EQ(s.text(11, 6, 1), "X");
  windos::WRITEWIND(50, 3, "AB");
  EXPECT_EQ(s.text(30, 8, 2), "AB");  // "A" on the edge, "B" outside
  windos::PUTCHAR(1, 1, 'q', COORD::W);
  EXPECT_EQ(s.text(11, 6, 1), "q");
}

TEST(Cells, WriteAbsRunsOnToTheNextRowInTextAttr) {
  Session s;
  console::TEXTATTR = 0x1E;
  windos::WRITEABS(79, 2, "ABC");
  EXPECT_EQ(s.text(79, 2, 2), "AB");
  EXPECT_EQ(s.text(1, 3, 1), "C");
  for (auto [x, y] : {std::pair{79, 2}, {80, 2}, {1, 3}}) EXPECT_EQ(s.attr(x, y), 0x1E);
  EXPECT_EQ(s.attr(2, 3), 0x07);
  windos::WRITEABS(1, 5, "\x07\x0D\x0A");  // control characters are stored as they are
  EXPECT_EQ(s.ch(1, 5), 7);
  EXPECT_EQ(s.ch(3, 5), 10);
}

TEST(Cells, PointerStateAfterStringWrites) {
  Session s;
  ASSERT_TRUE(platform::pointer_shown());
  platform::set_mouse(40, 12, 0);
  windos::WRITEABS(1, 12, "on the pointer's row");
  EXPECT_TRUE(platform::pointer_shown());
  mouse::HIDEMOUSE();
  windos::WRITEABS(1, 3, "elsewhere");
  EXPECT_FALSE(platform::pointer_shown());  // shown again only if it hid it
  windos::WRITEWIND(1, 3, "relative");
  EXPECT_TRUE(platform::pointer_shown());  // always shown afterwards
}

TEST(Cells, CenterWrite) {
  Session s;
  console::TEXTATTR = 0x2F;
  windos::CENTERWRITE(3, "123456789");
  EXPECT_EQ(s.text(35, 3, 9), "123456789");
  EXPECT_EQ(s.attr(35, 3), 0x2F);
  EXPECT_EQ(s.ch(34, 3), ' ');
  // Texts that leave fewer than two columns over are still shown whole; wider
  // ones are cut to the window, ending in "...".
  struct Wide {
    std::size_t size;
    std::string row;
  };
  for (const Wide& w : {Wide{78, " " + std::string(78, '#') + " "}, Wide{79, std::string(79, '#') + " "},
                        Wide{80, std::string(80, '#')}, Wide{81, std::string(77, '#') + "..."}}) {
    SCOPED_TRACE(w.size);
    console::CLRSCR();
    windos::CENTERWRITE(4, std::string(w.size, '#'));
    EXPECT_EQ(s.row(4), w.row);
  }
  small_window();  // 20 columns: W = 19
  windos::CENTERWRITE(2, "abc");  // D = 16, window column 8
  EXPECT_EQ(s.text(18, 7, 3), "abc");
}

TEST(Cells, InitStrBlanksInWhiteAndKeepsTextAttr) {
  Session s;
  small_window();
  windos::WRITEABS(25, 7, "xxxxxxxxxx");
  console::TEXTATTR = 0x4E;
  windos::INITSTR(18, 2, 5, 1, COORD::W);  // window columns 18 … 22: the last cells land on 30
  EXPECT_EQ(console::TEXTATTR, 0x4E);
  EXPECT_EQ(s.text(25, 7, 10), "xxx   xxxx");  // 28, 29, then 30 three times
  EXPECT_EQ(s.attr(28, 7), 0x1F);
  EXPECT_EQ(s.attr(30, 7), 0x1F);
  EXPECT_EQ(s.text(31, 7, 1), "x");
  windos::INITSTR(79, 20, 3, 2, COORD::A);
  EXPECT_EQ(s.attr(80, 20), 0x2F);
  EXPECT_EQ(s.attr(1, 21), 0x2F);
}

TEST(Cells, FonFillsTheWholeScreenWhateverTheWindow) {
  Session s;
  small_window();
  windos::FON(7, 1);
  std::string shade;
  for (int i = 0; i < 80; ++i) shade += "░";
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(s.row(y), shade) << y;
  EXPECT_EQ(s.attr(1, 1), 0x17);
  EXPECT_EQ(s.attr(80, 25), 0x17);
  EXPECT_EQ(console::TEXTATTR, 0x17);
  EXPECT_EQ(s.cursor().column, 0);
  EXPECT_EQ(s.cursor().row, 0);
  EXPECT_TRUE(platform::pointer_shown());
}

TEST(Cells, Attributes) {
  Session s;
  windos::SETATR(14, 1);
  EXPECT_EQ(console::TEXTATTR, 0x1E);
  windos::NORMATR();
  EXPECT_EQ(console::TEXTATTR, 0x0F);
  windos::MONOHROME = true;
  windos::SETATR(14, 1);
  EXPECT_EQ(console::TEXTATTR, 0x0F);
  windos::MONOHROME = false;

  console::TEXTATTR = 0x5A;
  windos::RSTATR(3);  // never saved
  EXPECT_EQ(console::TEXTATTR, 0x5A);
  windos::MEMATR(3);
  console::TEXTATTR = 0x01;
  windos::RSTATR(3);
  EXPECT_EQ(console::TEXTATTR, 0x5A);
  console::TEXTATTR = 0x02;
  windos::RSTATR(3);  // the slot stays full
  EXPECT_EQ(console::TEXTATTR, 0x5A);
}

TEST(Cells, StartUpEmptiesTheSlots) {
  {
    Session s;
    windos::MEMATR(5);
  }
  Session s;
  console::TEXTATTR = 0x33;
  windos::RSTATR(5);
  EXPECT_EQ(console::TEXTATTR, 0x33);
}

TEST(Cells, CursorHideAndShow) {
  Session s;
  platform::Regs r;
  r.setAH(0x01);
  r.CX = 0x0D0E;
  platform::VIDEO_BIOS(r);
  windos::SETCURSV(windos::CURT::OFF);
  EXPECT_FALSE(s.cursor().visible());
  EXPECT_FALSE(windos::CURSVIZ);
  windos::SETCURSV(windos::CURT::OFF);  // keeps the shape saved the first time
  EXPECT_EQ(windos::CURSMASK, 0x0D0E);
  windos::SETCURSV(windos::CURT::ON);
  EXPECT_TRUE(windos::CURSVIZ);
  EXPECT_EQ(s.cursor().shape, 0x0D0E);
  // Showing a visible cursor does nothing, even when the saved shape differs.
  windos::CURSMASK = 0x2000;
  windos::SETCURSV(windos::CURT::ON);
  EXPECT_EQ(s.cursor().shape, 0x0D0E);
}

TEST(Cells, Upcase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a", "A"}, {"z", "Z"}, {"A", "A"}, {"1", "1"}, {"а", "А"}, {"п", "П"}, {"р", "Р"},
      {"я", "Я"}, {"ф", "Ф"}, {"ё", "Ё"}, {"Ё", "Ё"}, {"Ж", "Ж"}, {"░", "░"}, {"є", "є"},
      {"{", "{"}, {"`", "`"},
  };
  for (auto [in, out] : cases) {
    const std::string i = cp866::from_utf8(in), o = cp866::from_utf8(out);
    ASSERT_EQ(i.size(), 1u);
    EXPECT_EQ(windos::UPCASE(static_cast<windos::byte>(i[0])), static_cast<windos::byte>(o[0]))
        << in;
  }
}

TEST(Cells, Helpers) {
  EXPECT_EQ(windos::LST(0), "0");
  EXPECT_EQ(windos::LST(-7), "-7");
  EXPECT_EQ(windos::LST(1234567), "1234567");
  EXPECT_EQ(windos::LST(INT32_MIN), "-2147483648");
  bool v = false;
  windos::INWERT(v);
  EXPECT_TRUE(v);
  windos::INWERT(v);
  EXPECT_FALSE(v);
  windos::TPALETTE p;
  p.PAL(1) = 3;
  p.PAL(6) = 9;
  p.PAL(8) = 12;
  EXPECT_EQ(p.COL, 3);
  EXPECT_EQ(p.MBGR, 9);
  EXPECT_EQ(p.ABGR, 12);
}

TEST(Cells, BeepAndSpeakerOff) {
  Session s;
  windos::BEEP();
  EXPECT_EQ(s.bells(), 1);
  platform::PORT_OUT(0x61, 0xFF);
  windos::NOSOUND();
  EXPECT_EQ(platform::PORT_IN(0x61), 0xFC);
}

}  // namespace
