// SPDX-License-Identifier: MIT
// Framed windows: frame and title layout, shadow, saved areas, nesting, the close mark.
#include <gtest/gtest.h>

#include <vector>

#include "input/akm.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "support/random_events.hpp"
#include "support/session.hpp"
#include "windos/windows.hpp"

namespace {

using testing_support::Session;

// Every cell of the video memory the screen shows, and a little beyond it.
std::vector<platform::word> snapshot() {
  const platform::VideoBuffer& v = platform::active_buffer();
  std::vector<platform::word> cells;
  for (long n = 0; n < 2200; ++n) cells.push_back(v.cell(n));
  return cells;
}

// A screen where every cell differs from its neighbours.
void paint() {
  platform::VideoBuffer& v = platform::active_buffer();
  for (long n = 0; n < 2200; ++n)
    v.set_cell(n, static_cast<platform::word>(((n * 7 + 3) % 256) | (((n * 13) % 256) << 8)));
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Window, ExitPromptFrameLayout) {
  Session s;
  windos::TWINWD w;
  w.OPEN(15, 10, 50, 14, 14, 4, "ВЫХОД"_cp, 1, true);
  EXPECT_EQ(s.text(15, 10, 36), "╔═[■]" + repeat("═", 11) + "ВЫХОД" + repeat("═", 14) + "╗");
  EXPECT_EQ(s.text(15, 14, 36), "╚" + repeat("═", 34) + "╝");
  for (int y = 11; y <= 13; ++y) {
    EXPECT_EQ(s.text(15, y, 36), "║" + std::string(34, ' ') + "║") << y;
  }
  for (int x = 15; x <= 50; ++x)
    for (int y = 10; y <= 14; ++y) ASSERT_EQ(s.attr(x, y), 0x4E) << x << "," << y;
  // The interior is the console window, the cursor on its first cell, TEXTATTR the window's.
  EXPECT_EQ(console::WINDMIN, 0x0A0F);
  EXPECT_EQ(console::WINDMAX, 0x0C30);
  EXPECT_EQ(console::WHEREX(), 1);
  EXPECT_EQ(console::WHEREY(), 1);
  EXPECT_EQ(console::TEXTATTR, 0x4E);
  EXPECT_EQ(w.CURSX, 1);
  EXPECT_EQ(w.CURSY, 1);
  EXPECT_EQ(w.OCOORD.X1, 1);
  EXPECT_EQ(w.OCOORD.Y2, 25);
  w.CLOSEW();
}

TEST(Window, TitleCentringAndEmptyTitle) {
  struct Case {
    const char* title;
    int width;        // of the row to compare; the frame is (1, 1)–(20, 5)
    std::string top;  // the top row as drawn
  } const cases[] = {
      {"", 20, "╔═[■]══════════════╗"},
      {"AB", 20, "╔═[■]════AB════════╗"},   // W = 19, HALF = 8: even room, equal parts
      {"ABC", 20, "╔═[■]════ABC═══════╗"},  // odd room: the left part is one longer
      {"ABCD", 20, "╔═[■]═══ABCD═══════╗"},
      // Longer than the frame: HALF = -3 / 2 = -1, the title starts on the corner column and
      // runs on past the frame; the close mark and the corners stand over it.
      {"ABCDEFGHIJKLMNOPQRSTUV", 22, "╔B[■]FGHIJKLMNOPQRS╗UV"},
  };
  for (const Case& c : cases) {
    Session s;
    windos::TWINWD w;
    w.OPEN(1, 1, 20, 5, 15, 1, c.title, 1, false);
    EXPECT_EQ(s.text(1, 1, c.width), c.top) << c.title;
    w.CLOSEW();
  }
}

TEST(Window, ShadowRecoloursOnlyItsCells) {
  for (bool shadow : {true, false}) {
    Session s;
    console::TEXTATTR = 0x5D;
    console::CLRSCR();  // every cell 5Dh, so the shadow's 07h shows
    windos::TWINWD w;
    w.OPEN(10, 5, 40, 12, 15, 1, "T", 1, shadow);
    ASSERT_TRUE(w.B);
    EXPECT_EQ(w.B->size(), 297u);  // columns 10 … 42, rows 5 … 13, shadow or not
    for (int y = 4; y <= 14; ++y)
      for (int x = 9; x <= 43; ++x) {
        if (x >= 10 && x <= 40 && y >= 5 && y <= 12) continue;
        const bool shaded = (y == 13 && x >= 11 && x <= 41) || (x == 41 && y >= 6 && y <= 12) ||
                            (x == 42 && y >= 6 && y <= 13);
        EXPECT_EQ(s.attr(x, y), shadow && shaded ? 0x07 : 0x5D) << x << "," << y << " " << shadow;
        EXPECT_EQ(s.ch(x, y), ' ');  // characters stay
      }
    w.CLOSEW();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.attr(x, y), 0x5D) << x << "," << y;
  }
}

TEST(Window, NestedWindowsRestoreTheScreenExactly) {
  struct Case {
    bool shadow;
    platform::byte equipment;
  } const cases[] = {{true, 0x20}, {false, 0x20}, {true, 0x30}, {false, 0x30}};
  for (const Case& c : cases) {
    Session s;
    platform::set_equipment(c.equipment);
    paint();
    console::WINDOW(3, 3, 60, 20);
    console::TEXTATTR = 0x3A;
    const auto before = snapshot();
    const auto other = c.equipment == 0x30 ? &platform::BUFFER2() : &platform::BUFFER1();
    const platform::word untouched = other->cell(500);

    windos::TWINWD p, q;
    p.OPEN(5, 4, 70, 20, 14, 1, "P", 1, c.shadow);
    const auto with_p = snapshot();
    q.OPEN(20, 8, 80, 24, 15, 4, "Q", 1, c.shadow);  // reaches the right edge
    q.CLOSEW();
    EXPECT_EQ(snapshot(), with_p) << c.shadow << " " << int(c.equipment);
    EXPECT_EQ(console::WINDMIN, 0x0405);  // P's interior again
    p.CLOSEW();
    EXPECT_EQ(snapshot(), before) << c.shadow << " " << int(c.equipment);
    EXPECT_EQ(console::WINDMIN, 0x0202);
    EXPECT_EQ(console::WINDMAX, 0x133B);
    EXPECT_EQ(console::TEXTATTR, 0x3A);
    EXPECT_FALSE(p.B);  // the block went back to the heap
    EXPECT_EQ(other->cell(500), untouched);
  }
}

// The watcher sees each open before anything is drawn and each close after the
// screen is back, in stack order.
std::vector<std::pair<const windos::TWINWD*, bool>> watched;
std::vector<std::vector<platform::word>> watched_screens;

TEST(Window, WatcherSeesOpensAndClosesInStackOrder) {
  Session s;
  paint();
  const auto before = snapshot();
  watched.clear();
  watched_screens.clear();
  windos::watch_windows = [](const windos::TWINWD& w, bool opening) {
    watched.emplace_back(&w, opening);
    watched_screens.push_back(snapshot());
  };
  windos::TWINWD p, q;
  p.OPEN(5, 4, 70, 20, 14, 1, "P", 1, true);
  q.OPEN(20, 8, 60, 16, 15, 4, "Q", 1, true);
  q.CLOSEW();
  p.CLOSEW();
  windos::watch_windows = nullptr;
  using W = std::pair<const windos::TWINWD*, bool>;
  EXPECT_EQ(watched, (std::vector<W>{{&p, true}, {&q, true}, {&q, false}, {&p, false}}));
  ASSERT_EQ(watched_screens.size(), 4u);
  EXPECT_EQ(watched_screens[0], before);
  EXPECT_EQ(watched_screens[2], watched_screens[1]);  // Q's close gives back what Q's open saw
  EXPECT_EQ(watched_screens[3], before);
}

// The monkey's watch: what it must report, and the help line it lets pass.
TEST(Window, WatchReportsAScreenNotRestoredAndACloseOutOfOrder) {
  {
    Session s;
    paint();
    testing_support::WindowWatch watch;
    windos::TWINWD p;
    p.OPEN(5, 4, 40, 12, 14, 1, "P", 1, true);
    windos::WRITEABS(1, 25, "help line");  // the status line: not beneath P
    p.CLOSEW();
    EXPECT_EQ(watch.fault(), "");
    p.OPEN(5, 4, 40, 12, 14, 1, "P", 1, true);
    windos::WRITEABS(60, 20, "outside");  // a window drawing beside itself
    p.CLOSEW();
    EXPECT_EQ(watch.fault().rfind("the screen beneath a closed window differs at column 60, row 20", 0), 0u)
        << watch.fault();
  }
  {
    Session s;
    testing_support::WindowWatch watch;
    windos::TWINWD p, q;
    p.OPEN(5, 4, 40, 12, 14, 1, "P", 1, true);
    q.OPEN(10, 6, 30, 10, 14, 1, "Q", 1, true);
    p.CLOSEW();
    EXPECT_EQ(watch.fault(), "a window closed that is not on top of the stack (depth 2)");
  }
}

TEST(Window, GotowRedrawsTheFrameAndHomesTheCursor) {
  Session s;
  windos::TWINWD p, q;
  p.OPEN(5, 4, 40, 12, 14, 1, "P", 1, true);
  console::WRITE("text");
  const std::string top = s.row(4);
  q.OPEN(20, 2, 60, 10, 15, 4, "Q", 1, true);
  q.CLOSEW();
  windos::WRITEABS(5, 4, "xxxxxxxxxxxx");  // a tool drew over P's frame
  windos::WRITEABS(5, 7, "#");
  console::TEXTATTR = 0x70;
  p.GOTOW();
  EXPECT_EQ(s.row(4), top);
  EXPECT_EQ(s.text(5, 7, 1), "║");
  EXPECT_EQ(s.text(6, 5, 4), "text");  // the interior is not redrawn
  EXPECT_EQ(console::WINDMIN, 0x0405);
  EXPECT_EQ(console::WINDMAX, 0x0A26);
  EXPECT_EQ(console::WHEREX(), 1);
  EXPECT_EQ(console::WHEREY(), 1);
  EXPECT_EQ(console::TEXTATTR, 0x1E);
  p.CLOSEW();
}

TEST(Window, MainWindowShadowsRowTwentyFive) {
  Session s;
  paint();
  const auto before = snapshot();
  windos::TWINWD w;
  w.OPEN(1, 1, 80, 24, 15, 1, "VELKORA", 1, true);
  EXPECT_EQ(w.B->size(), 82u * 25u);
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.attr(x, 25), 0x07) << x;
  EXPECT_EQ(s.text(1, 24, 1), "╚");
  EXPECT_EQ(s.text(80, 24, 1), "╝");
  w.CLOSEW();
  EXPECT_EQ(snapshot(), before);
}

TEST(Window, MonochromeColoursButShadowStaysGrey) {
  Session s;
  windos::MONOHROME = true;
  windos::TWINWD w;
  w.OPEN(15, 10, 50, 14, 14, 4, "ВЫХОД"_cp, 1, true);
  EXPECT_EQ(s.attr(15, 10), 0x0F);
  EXPECT_EQ(s.attr(31, 10), 0x0F);  // the title
  EXPECT_EQ(s.attr(30, 12), 0x0F);
  EXPECT_EQ(s.attr(51, 12), 0x07);
  EXPECT_EQ(s.attr(20, 15), 0x07);
  w.CLOSEW();
}

TEST(Window, FrameStyles) {
  const std::pair<windos::byte, std::string> cases[] = {
      {1, "╔╗╚╝║║══"}, {2, "╓╖╙╜║║──"}, {3, "╒╕╘╛││══"}, {4, "┌┐└┘││──"},
      {5, "████▌▐▀▄"}, {6, "██████▀▄"}, {7, "███████▄"},
  };
  for (const auto& [style, look] : cases) {
    Session s;
    windos::RAMKAT = style;
    windos::TWINWD w;
    w.OPEN(1, 1, 8, 4, 15, 1, "", 1, false);
    std::string seen = s.text(1, 1, 1) + s.text(8, 1, 1) + s.text(1, 4, 1) + s.text(8, 4, 1) +
                       s.text(1, 2, 1) + s.text(8, 2, 1) + s.text(2, 1, 1) + s.text(2, 4, 1);
    EXPECT_EQ(seen, look) << int(style);
    EXPECT_EQ(s.text(3, 1, 3), "[■]");
    w.CLOSEW();
  }
}

TEST(Window, SaveAndRestoreOnBothAdapters) {
  for (platform::byte equipment : {0x20, 0x30}) {
    Session s;
    platform::set_equipment(equipment);
    paint();
    const auto before = snapshot();
    auto block = windos::SAVEWINDOW(70, 20, 82, 26);  // past both edges, by the linear rule
    ASSERT_EQ(block->size(), 13u * 7u);
    EXPECT_EQ((*block)[0], platform::active_buffer().cell(platform::VideoBuffer::index(70, 20)));
    EXPECT_EQ((*block)[11], platform::active_buffer().cell(platform::VideoBuffer::index(1, 21)));
    console::TEXTATTR = 0x00;
    console::CLRSCR();
    windos::RESTOREWINDOW(70, 20, 82, 26, block);
    EXPECT_FALSE(block);
    const auto after = snapshot();
    for (int y = 20; y <= 26; ++y)
      for (int x = 70; x <= 82; ++x) {
        const auto n = static_cast<std::size_t>(platform::VideoBuffer::index(x, y));
        EXPECT_EQ(after[n], before[n]) << x << "," << y;
      }
  }
}

// TESTCLOSE for a window at X1 = 15, Y1 = 10: a press and a release on the mark, never a held button.
TEST(Window, TestCloseOnPressAndReleaseNotHeld) {
  struct Case {
    int x, y;
    bool on_mark;
  } const cases[] = {{17, 10, true}, {18, 10, true}, {19, 10, true},
                     {16, 10, false}, {20, 10, false}, {18, 11, false}, {18, 9, false}};
  for (const Case& c : cases) {
    Session s;
    windos::TWINWD w;
    w.OPEN(15, 10, 50, 14, 14, 4, "ВЫХОД"_cp, 1, true);
    s.press(c.x, c.y).report().release(c.x, c.y).report();
    std::vector<bool> seen;
    s.run([&] {
      for (;;) {
        akm::ANKM();
        seen.push_back(w.TESTCLOSE());
      }
    });
    EXPECT_EQ(seen, (std::vector<bool>{c.on_mark, false, c.on_mark, false})) << c.x << "," << c.y;
    w.CLOSEW();
  }
}

TEST(Window, TestCloseWantsAnUntakenEvent) {
  Session s;
  windos::TWINWD w;
  w.OPEN(15, 10, 50, 14, 14, 4, "", 1, true);
  s.press(18, 10);
  s.run([&] {
    akm::ANKM();
    ASSERT_TRUE(w.TESTCLOSE());
    akm::MPRESS = false;  // a control used the press
    EXPECT_FALSE(w.TESTCLOSE());
  });
  w.CLOSEW();
}

}  // namespace
