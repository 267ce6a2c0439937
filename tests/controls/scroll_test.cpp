// SPDX-License-Identifier: MIT
// Scroll bars.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/scroll.hpp"
#include "input/akm.hpp"
#include "support/session.hpp"

namespace {

using testing_support::Session;

// Builds scroll bars, moves them by mouse or by SETTEK, and compares the position, the posted
// message and the drawn thumb. A bar draws itself on construction, and its MENEDGER works on the
// event that ANALIZKM has just fetched. It reports a change through the shared MESSAGE with its
// own number and shows through MPRESS whether it took the press. Colours and characters are shared
// by the bars, so a change to them shows in bars made later.
constexpr std::uint8_t TRACK = 177, THUMB = 254;

// The oscilloscope's bar: arrows at columns 2 and 79, track 3 … 78 on row 24.
scroll::TH_SCROLL oscilloscope_bar(std::int32_t tek) { return scroll::TH_SCROLL(2, 24, 76, 700, tek, 1); }

// The thumb's cell is tek / FULL × 76, rounded and kept within 1 … 76. For 350 of 700 that is 38,
// at column 2 + 38 = 40; for 5 it is 0.54, rounded to 1. Positions of 0, below 0 or above FULL
// land on an end cell of the track.
TEST(ScrollBar, ThumbCellOnTheOscilloscopeBar) {
  struct Case {
    std::int32_t tek;
    int column;
  } const cases[] = {{0, 3}, {1, 3}, {5, 3}, {350, 40}, {699, 78}, {700, 78}, {5000, 78}, {-20, 3}};
  for (const Case& c : cases) {
    Session s;
    oscilloscope_bar(c.tek);
    EXPECT_EQ(s.ch(2, 24), 17) << c.tek;
    EXPECT_EQ(s.ch(79, 24), 16) << c.tek;
    for (int x = 3; x <= 78; ++x) EXPECT_EQ(s.ch(x, 24), x == c.column ? THUMB : TRACK) << c.tek << " " << x;
    EXPECT_EQ(s.attr(c.column, 24), 0x71) << c.tek;  // blue on white (backgrounds take 3 bits)
    // Looks at a track cell beside the thumb: column 3, or 4 when the thumb itself is on 3.
    EXPECT_EQ(s.attr(c.column == 3 ? 4 : 3, 24), 0x1F) << c.tek;
    EXPECT_EQ(s.attr(2, 24), 0x71) << c.tek;
  }
}

// 3/4 × 6 = 4.5 must give 5 and 1/2 × 5 = 2.5 must give 3; rounding halves to the even number
// would give 4 and 2. The thirds check ordinary rounding down and up.
TEST(ScrollBar, ThumbRoundsHalvesAwayFromZero) {
  struct Case {
    std::int32_t tek, full;
    std::uint8_t len, pos;
  } const cases[] = {{1, 4, 2, 1}, {1, 4, 6, 2}, {3, 4, 6, 5}, {1, 2, 5, 3}, {1, 3, 4, 1}, {2, 3, 4, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(scroll::thumb_pos(c.tek, c.full, c.len), c.pos) << c.tek << "/" << c.full << "*" << int(c.len);
}

// One mouse event per case on a horizontal bar; MESSAGE and MPRESS right after.
TEST(ScrollBar, HorizontalMouse) {
  // A press on track cell n sets n / 76 × FULL, rounded: column 3 is cell 1, and 700 / 76 = 9.2
  // gives 9. With FULL 38, column 7 is cell 5 and 2.5 goes up to 3.
  struct Case {
    const char* name;
    std::int32_t full, tek;
    std::function<void(rig::Rig&)> script;
    std::int32_t after;
    // A message comes only when the position changes, so an arrow at its limit takes the press
    // without posting. The value is that of the last pass: in the held case the first press moved
    // the bar, and the reports after it post nothing.
    bool posted;
    bool consumed;
  } const cases[] = {
      {"track first cell", 700, 1, [](rig::Rig& r) { r.press(3, 24); }, 9, true, true},
      {"track middle", 700, 1, [](rig::Rig& r) { r.press(40, 24); }, 350, true, true},
      {"track last cell", 700, 1, [](rig::Rig& r) { r.press(78, 24); }, 700, true, true},
      {"track rounds a half up", 38, 0, [](rig::Rig& r) { r.press(7, 24); }, 3, true, true},
      {"left arrow at 0", 700, 0, [](rig::Rig& r) { r.press(2, 24); }, 0, false, true},
      {"left arrow", 700, 5, [](rig::Rig& r) { r.press(2, 24); }, 4, true, true},
      {"right arrow", 700, 5, [](rig::Rig& r) { r.press(79, 24); }, 6, true, true},
      {"right arrow at FULL", 700, 700, [](rig::Rig& r) { r.press(79, 24); }, 700, false, true},
      {"held on an arrow does not repeat", 700, 5,
       [](rig::Rig& r) { r.press(2, 24).report().report(); }, 4, false, true},
      {"drag along the track", 700, 1,
       [](rig::Rig& r) { r.press(3, 24).mouse(40, 24, rig::LEFT); }, 350, true, true},
      {"press elsewhere", 700, 5, [](rig::Rig& r) { r.press(40, 23); }, 5, false, false},
      {"right button on the track", 700, 5,
       [](rig::Rig& r) { r.mouse(40, 24, rig::RIGHT); }, 5, false, false},
      {"FULL 1 stays at 0", 1, 0, [](rig::Rig& r) { r.press(78, 24); }, 0, false, true},
      {"FULL 0 becomes 1", 0, 0, [](rig::Rig& r) { r.press(79, 24); }, 0, false, true},
  };
  for (const Case& c : cases) {
    Session s;
    scroll::TH_SCROLL bar(2, 24, 76, c.full, c.tek, 7);
    c.script(s);
    int message = 0;
    bool mpress = false;
    s.run([&] {
      for (;;) {
        akm::ANALIZKM();
        bar.MENEDGER();
        // Overwritten in each pass, so the state after the last event remains when run ends the
        // loop.
        message = akm::MESSAGE;
        mpress = akm::MPRESS;
      }
    });
    EXPECT_EQ(bar.GETTEK(), c.after) << c.name;
    EXPECT_EQ(message, c.posted ? 7 : 0) << c.name;
    EXPECT_EQ(mpress, !c.consumed) << c.name;
    // Takes FULL from the bar and not from the table, since the bar turns the table's 0 into 1.
    EXPECT_EQ(s.ch(2 + scroll::thumb_pos(c.after, bar.FULL, 76), 24), THUMB) << c.name;
  }
}

// SETTEK limits the new position to 0 … FULL before comparing it with the old one: 5 to -5 ends at
// 0 and posts, while 0 to -1 also ends at 0 but changes nothing and stays silent.
TEST(ScrollBar, SetTek) {
  struct Case {
    std::int32_t from, to, after;
    bool posted;
  } const cases[] = {{5, 5, 5, false}, {5, -5, 0, true}, {5, 710, 700, true}, {0, -1, 0, false},
                     {700, 1, 1, true}};
  for (const Case& c : cases) {
    Session s;
    scroll::TH_SCROLL bar = oscilloscope_bar(c.from);
    // Cleared after construction, so that a message found below comes from SETTEK.
    akm::MESSAGE = 0;
    bar.SETTEK(c.to);
    EXPECT_EQ(bar.GETTEK(), c.after) << c.from << "->" << c.to;
    EXPECT_EQ(akm::MESSAGE, c.posted ? 1 : 0) << c.from << "->" << c.to;
    EXPECT_EQ(s.ch(2 + scroll::thumb_pos(c.after, 700, 76), 24), THUMB);
  }
}

// The constructor keeps 1000 as it is, unlike SETTEK, which limits 710 to 700. Only the drawing is
// limited, with the thumb in the last cell.
TEST(ScrollBar, InitialPositionIsNotLimited) {
  Session s;
  scroll::TH_SCROLL bar = oscilloscope_bar(1000);
  EXPECT_EQ(bar.GETTEK(), 1000);
  EXPECT_EQ(s.ch(78, 24), THUMB);
}

// The arrows stand on rows 2 and 20 with the 17 track cells between them, rows 3 … 19. The first
// cell gives 1/17 × 100 = 5.9, so 6. The last two cases show that column and row must both match.
TEST(ScrollBar, Vertical) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    std::int32_t after;
    bool posted;
  } const cases[] = {
      {"first track cell", [](rig::Rig& r) { r.press(76, 3); }, 6, true},
      {"last track cell", [](rig::Rig& r) { r.press(76, 19); }, 100, true},
      {"up arrow", [](rig::Rig& r) { r.press(76, 2); }, 9, true},
      {"down arrow", [](rig::Rig& r) { r.press(76, 20); }, 11, true},
      {"next column", [](rig::Rig& r) { r.press(77, 10); }, 10, false},
      {"row of the bar's top, another column", [](rig::Rig& r) { r.press(60, 2); }, 10, false},
  };
  for (const Case& c : cases) {
    Session s;
    scroll::TV_SCROLL bar(76, 2, 17, 100, 10, 3);
    EXPECT_EQ(s.ch(76, 2), 30);
    EXPECT_EQ(s.ch(76, 20), 31);
    EXPECT_EQ(s.ch(76, 3), TRACK);
    EXPECT_EQ(s.ch(76, 4), THUMB);  // 10 / 100 × 17 = 1.7 → cell 2
    c.script(s);
    int message = 0;
    s.run([&] {
      akm::ANALIZKM();
      bar.MENEDGER();
      message = akm::MESSAGE;
    });
    EXPECT_EQ(bar.GETTEK(), c.after) << c.name;
    EXPECT_EQ(message, c.posted ? 3 : 0) << c.name;
    EXPECT_EQ(s.ch(76, 2 + scroll::thumb_pos(c.after, 100, 17)), THUMB) << c.name;
  }
}

TEST(ScrollBar, SharedColoursAndCharacters) {
  Session s;
  // Three pairs of text colour and background, for track, thumb and arrows: 1 on 3 gives the
  // attribute 0x31, 3 on 1 gives 0x13.
  scroll::COLORS = {1, 3, 3, 1, 3, 1};
  scroll::TV_SCROLL(76, 2, 17, 10, 0, 3);
  scroll::TH_SCROLL later(2, 24, 76, 700, 1, 1);
  EXPECT_EQ(s.attr(4, 24), 0x31);  // track of the later bar in the changed colours
  EXPECT_EQ(s.attr(3, 24), 0x13);
  EXPECT_EQ(s.attr(2, 24), 0x13);
  scroll::CHARS[0] = '.';
  // Brings back both shared tables, the colours changed above as well as the character.
  scroll::initialise();
  EXPECT_EQ(scroll::COLORS, (std::array<std::uint8_t, 6>{15, 1, 1, 15, 1, 15}));
  EXPECT_EQ(scroll::CHARS, (std::array<std::uint8_t, 6>{177, 254, 17, 16, 30, 31}));
}

}  // namespace
