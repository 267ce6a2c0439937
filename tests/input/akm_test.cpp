// SPDX-License-Identifier: MIT
// The poll, the navigation codes, the focus step and the pointer wrapper.
#include <gtest/gtest.h>

#include <vector>

#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "machine/machine.hpp"
#include "support/session.hpp"

namespace {

using testing_support::Session;

// A copy of the globals one poll leaves behind. akm::MSTAT and the PRESS flags are overwritten by
// the next ANKM, so a test that looks back over several polls has to keep its own snapshots.
struct Poll {
  bool k1, k2, k3, click, mpress, kpress, spress;
  int x, y;
};

// Polls until the script runs out and returns what every poll published.
std::vector<Poll> poll_all(Session& s) {
  std::vector<Poll> polls;
  s.run([&] {
    // The loop has no exit of its own: s.run ends it once the script is used up. An entry is added
    // only after ANKM has returned, so the number of entries is the number of polls that
    // completed, which the callers compare with their script's length.
    for (;;) {
      akm::ANKM();
      const auto& m = akm::MSTAT;
      polls.push_back({m.K1, m.K2, m.K3, m.CLICK, akm::MPRESS, akm::KPRESS, akm::SPRESS, m.X, m.Y});
    }
  });
  return polls;
}

// The first group is the input, the second what KSTAT must hold afterwards. For a key with a
// navigation meaning DDB is true and DD carries its code; for other keys DDB is false and DD is
// 255.
struct KeyCase {
  const char* name;
  bool extended;
  std::uint8_t code;  // character or scan code as the keyboard delivers it
  bool ext;
  std::uint8_t scan, dd;
  bool ddb;
};

class NavigationCode : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NavigationCode, KeyIsPublishedWithItsCode) {
  const KeyCase& c = GetParam();
  Session s;
  // The two ways in matter because the same code can arrive by both: 79 through ext is End, 79
  // through raw is the letter O.
  if (c.extended)
    s.ext(c.code);
  else
    s.raw(c.code);
  s.run([] { akm::ANALIZKM(); });
  EXPECT_TRUE(akm::KPRESS);
  EXPECT_FALSE(akm::MPRESS);
  EXPECT_EQ(akm::KSTAT.EXT, c.ext);
  EXPECT_EQ(akm::KSTAT.SCAN, c.scan);
  EXPECT_EQ(akm::KSTAT.DD, c.dd);
  EXPECT_EQ(akm::KSTAT.DDB, c.ddb);
}

// Tab and ShiftTab differ in both path and code (9 raw gives 90, 15 extended gives 91), while F1
// and F10 keep one offset: 59 - 38 = 21 and 68 - 38 = 30. The row's name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationCode,
    ::testing::Values(KeyCase{"Esc", false, 27, false, 27, 0, true},
                      KeyCase{"Enter", false, 13, false, 13, 13, true},
                      KeyCase{"Space", false, 32, false, 32, 32, true},
                      KeyCase{"Tab", false, 9, false, 9, 90, true},
                      KeyCase{"ShiftTab", true, 15, true, 15, 91, true},
                      KeyCase{"End", true, 79, true, 79, 1, true},
                      KeyCase{"Down", true, 80, true, 80, 2, true},
                      KeyCase{"PgDn", true, 81, true, 81, 3, true},
                      KeyCase{"Left", true, 75, true, 75, 4, true},
                      KeyCase{"Right", true, 77, true, 77, 6, true},
                      KeyCase{"Home", true, 71, true, 71, 7, true},
                      KeyCase{"Up", true, 72, true, 72, 8, true},
                      KeyCase{"PgUp", true, 73, true, 73, 9, true},
                      KeyCase{"Ins", true, 82, true, 82, 10, true},
                      KeyCase{"Del", true, 83, true, 83, 11, true},
                      KeyCase{"F1", true, 59, true, 59, 21, true},
                      KeyCase{"F10", true, 68, true, 68, 30, true},
                      KeyCase{"AltX", true, 45, true, 45, 255, false},
                      KeyCase{"F11", true, 133, true, 133, 255, false},
                      KeyCase{"CyrillicZhe", false, 166, false, 166, 255, false},
                      // an ordinary key that shares its code with an extended one
                      KeyCase{"LetterO", false, 79, false, 79, 255, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the rig's named keys to the table above: Key::Right must give the same extended 77 as the
// hand-written Right row, or tests that use names would exercise something else.
TEST(Poll, NamedKeysOfTheRigArriveAsTheKeyboardSendsThem) {
  Session s;
  s.key(rig::Key::Right);
  s.run([] { akm::ANALIZKM(); });
  EXPECT_TRUE(akm::KSTAT.EXT);
  EXPECT_EQ(akm::KSTAT.SCAN, 77);
  EXPECT_EQ(akm::KSTAT.DD, akm::DD_RIGHT);
}

TEST(Poll, LeftButtonClickHeldRelease) {
  Session s;
  // Five scripted steps give polls 0 to 4, so each index below stands for one step.
  s.press(18, 10).report().report().release(18, 10).report();
  const auto p = poll_all(s);
  ASSERT_EQ(p.size(), 5u);
  // press: held and a click
  EXPECT_TRUE(p[0].k1 && p[0].click && p[0].mpress && p[0].spress);
  EXPECT_EQ(p[0].x, 18);
  EXPECT_EQ(p[0].y, 10);
  // held: still an event, no click
  for (int i : {1, 2}) {
    EXPECT_TRUE(p[i].k1 && p[i].mpress) << i;
    EXPECT_FALSE(p[i].click) << i;
  }
  // release: a click with no button held
  EXPECT_FALSE(p[3].k1);
  EXPECT_TRUE(p[3].click && p[3].mpress);
  // afterwards nothing
  EXPECT_FALSE(p[4].click || p[4].mpress || p[4].spress);
}

TEST(Poll, RightButtonClicksMiddleButtonNever) {
  Session s;
  // Polls 0 and 1 are the right button down and up, and both click. Polls 2 to 4 are the middle
  // button down, held and up: it is an event while held, but its release is not even that, unlike
  // the release of the left or right button.
  s.mouse(5, 5, rig::RIGHT).release(5, 5).mouse(5, 5, rig::MIDDLE).report().release(5, 5);
  const auto p = poll_all(s);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[0].k3 && p[0].click && p[0].mpress);
  EXPECT_TRUE(!p[1].k3 && p[1].click && p[1].mpress);
  for (int i : {2, 3}) {
    EXPECT_TRUE(p[i].k2 && p[i].mpress) << i;
    EXPECT_FALSE(p[i].click) << i;
  }
  EXPECT_FALSE(p[4].k2 || p[4].click || p[4].mpress);
}

// A bare move still updates X and Y but leaves SPRESS false, so a caller waiting on SPRESS keeps
// polling. Two moves and one key therefore take three polls, and the last position, 20 and 12,
// survives the key's poll.
TEST(Poll, MovingWithoutButtonIsNoEvent) {
  Session s;
  s.mouse(10, 10, rig::NONE).mouse(20, 12, rig::NONE).key("a");
  int polls = 0;
  s.run([&] {
    do {
      akm::ANKM();
      ++polls;
      if (!akm::SPRESS) {
        EXPECT_FALSE(akm::MPRESS);
      }
    } while (!akm::SPRESS);
  });
  EXPECT_EQ(polls, 3);
  EXPECT_TRUE(akm::KPRESS);
  EXPECT_FALSE(akm::MPRESS);
  EXPECT_EQ(akm::MSTAT.X, 20);
  EXPECT_EQ(akm::MSTAT.Y, 12);
}

// The keys are queued directly, both before the first poll. One poll must take just one of them,
// because KSTAT has room for a single key and a second read would lose the first.
TEST(Poll, TwoWaitingKeysComeInTwoPolls) {
  Session s;
  s.run([] {
    platform::push_key('x');
    platform::push_key('y');
    akm::ANKM();
    EXPECT_TRUE(akm::KPRESS);
    EXPECT_EQ(akm::KSTAT.SCAN, 'x');
    akm::ANKM();
    EXPECT_TRUE(akm::KPRESS);
    EXPECT_EQ(akm::KSTAT.SCAN, 'y');
    EXPECT_EQ(platform::keys_waiting(), 0u);
  });
}

TEST(Poll, RepaintPassReturnsAtOnceWithAnEmptyEvent) {
  Session s;
  s.key(rig::Key::Tab).key("b");
  s.run([&] {
    // The opening MENEDGER and ANKM use up the start-up repaint, so that the REPFLAG checked
    // further down can come only from the Tab, which wraps the focus from 3 to 1.
    akm::ACTIVNOMER = 3;
    akm::MENEDGER(1, 3);  // the first step after start-up asks for a repaint
    akm::ANKM();          // repaint pass
    akm::ANALIZKM();      // reads the Tab
    ASSERT_TRUE(akm::KPRESS);
    akm::MENEDGER(1, 3);
    EXPECT_EQ(akm::ACTIVNOMER, 1);
    EXPECT_FALSE(akm::KPRESS);
    ASSERT_TRUE(akm::REPFLAG);
    // Stale values planted on purpose: the repaint pass has to clear them itself. It reports
    // SPRESS with neither KPRESS nor MPRESS, which lets a waiting loop go round and redraw without
    // acting on an old event.
    akm::MESSAGE = 7;
    akm::MPRESS = true;
    akm::ANKM();
    EXPECT_TRUE(akm::SPRESS);
    EXPECT_FALSE(akm::KPRESS);
    EXPECT_FALSE(akm::MPRESS);
    EXPECT_EQ(akm::MESSAGE, 0);
    EXPECT_FALSE(akm::REPFLAG);
    EXPECT_EQ(akm::KSTAT.DD, akm::DD_TAB);  // the last key stays
    EXPECT_EQ(s.steps_left(), 1u);          // nothing was read or waited for
    akm::ANKM();                            // the poll after it reads input again
    EXPECT_TRUE(akm::KPRESS);
    EXPECT_EQ(akm::KSTAT.SCAN, 'b');
  });
}

// The repeat count starts from the last pointer move, not from the press. The move in poll 0 gives
// a repeat at 0 + 300 = 300, and the move in poll 350 gives the next at 350 + 300 = 650. The click
// at 1 is the press itself; poll 350 is no click, since the button was already down.
TEST(Poll, AutoRepeatCountsPollsAndRestartsOnMove) {
  Session s;
  s.mouse(10, 10, rig::NONE);  // poll 0: the pointer arrives; the press does not move it
  s.press(10, 10);
  for (int i = 2; i <= 349; ++i) s.ticks();
  s.press(11, 10);  // poll 350: the pointer moves while the button is held
  for (int i = 351; i <= 700; ++i) s.ticks();
  std::vector<int> clicks;
  // Starts at -1 so that after the increment n is the index of the poll just made, counted from 0
  // like the script steps.
  int n = -1;
  s.run([&] {
    akm::AUTOPOWT = true;
    for (;;) {
      akm::ANKM();
      ++n;
      if (akm::MSTAT.CLICK) {
        clicks.push_back(n);
        EXPECT_TRUE(akm::MPRESS);
      }
    }
  });
  EXPECT_EQ(n, 700);
  EXPECT_EQ(clicks, (std::vector<int>{1, 300, 650}));
}

TEST(Poll, WithoutDriverThePointerIsAtZeroWithNoButtons) {
  Session s;
  s.set_mouse_present(false);
  // The driver's presence has to be set before this call, which is what updates MOUSEINWORK. The
  // press scripted afterwards must then have no effect on position or buttons.
  mouse::initialise();
  EXPECT_FALSE(mouse::MOUSEINWORK);
  s.press(10, 10).report();
  const auto p = poll_all(s);
  ASSERT_EQ(p.size(), 2u);
  for (const Poll& q : p) {
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 0);
    EXPECT_FALSE(q.k1 || q.mpress || q.click);
  }
}

// min and max are the range given to MENEDGER. kpress_after tells whether the key is left for
// others: a key that steps the focus is used up, while Enter stays.
struct FocusCase {
  std::int16_t min, max, active;
  bool key;  // a key is still in KPRESS
  std::uint8_t dd;
  std::int16_t expect;
  bool kpress_after;
};

// Stepping past an end wraps, so Tab from 3 in 1..3 gives 1. A focus already outside the range is
// pulled in from the far side without a key: 0 in 1..4 becomes 4, and 5 becomes 1. With KPRESS
// false the Tab left in DD moves nothing, and in a range of one the key is used up although the
// focus stays.
TEST(FocusStep, MovesAndWraps) {
  const FocusCase cases[] = {
      {1, 3, 3, true, akm::DD_TAB, 1, false},      {1, 3, 1, true, akm::DD_SHIFTTAB, 3, false},
      {1, 3, 2, true, akm::DD_DOWN, 3, false},     {1, 3, 2, true, akm::DD_RIGHT, 3, false},
      {1, 3, 2, true, akm::DD_UP, 1, false},       {1, 3, 2, true, akm::DD_LEFT, 1, false},
      {1, 3, 2, true, akm::DD_ENTER, 2, true},     {1, 3, 2, false, akm::DD_TAB, 2, false},
      {1, 4, 0, false, akm::DD_NONE, 4, false},    {1, 4, 5, false, akm::DD_NONE, 1, false},
      {-2, 2, -3, false, akm::DD_NONE, 2, false},  {1, 1, 1, true, akm::DD_TAB, 1, false},
  };
  for (const FocusCase& c : cases) {
    Session s;
    akm::ACTIVNOMER = c.active;
    akm::KPRESS = c.key;
    akm::KSTAT.DD = c.dd;
    akm::KSTAT.DDB = c.dd != akm::DD_NONE;
    akm::MENEDGER(c.min, c.max);
    EXPECT_EQ(akm::ACTIVNOMER, c.expect) << c.min << ".." << c.max << " from " << c.active;
    EXPECT_EQ(akm::KPRESS, c.kpress_after) << c.min << ".." << c.max << " from " << c.active;
  }
}

TEST(FocusStep, RepaintOnlyWhenTheFocusChanged) {
  Session s;
  akm::MENEDGER(1, 3);  // the first step after start-up sees focus 1 for the first time
  EXPECT_TRUE(akm::REPFLAG);
  // Cleared by hand because no ANKM runs here to do it; otherwise the old request would hide
  // whether the next step made a new one.
  akm::REPFLAG = false;
  akm::MENEDGER(1, 3);
  EXPECT_FALSE(akm::REPFLAG);
  // No key is involved, so the repaint can come only from comparing the focus with that of the
  // previous step.
  akm::ACTIVNOMER = 2;  // moved by a control
  akm::MENEDGER(1, 3);
  EXPECT_TRUE(akm::REPFLAG);
}

TEST(FocusStep, AControlThatTookTheKeyKeepsTheFocus) {
  for (bool control_clears : {true, false}) {
    Session s;
    s.key(rig::Key::Down);
    s.run([&] {
      akm::ACTIVNOMER = 1;
      akm::ANALIZKM();
      // KSTAT.DD still says Down in both runs. KPRESS alone decides whether MENEDGER steps, so a
      // control must act on the key and clear it before the focus step.
      if (control_clears) akm::KPRESS = false;  // a list that used Down
      akm::MENEDGER(1, 3);
    });
    EXPECT_EQ(akm::ACTIVNOMER, control_clears ? 1 : 2);
  }
}

// The calls set a state and do not add up: one show undoes two hides, and a second show does not
// outweigh the hide after it.
TEST(Mouse, ShowHideKeepTheDriverBalanced) {
  Session s;
  ASSERT_TRUE(platform::pointer_shown());  // the windowing unit shows it at start-up
  mouse::HIDEMOUSE();
  mouse::HIDEMOUSE();
  EXPECT_FALSE(platform::pointer_shown());
  mouse::SHOWMOUSE();
  EXPECT_TRUE(platform::pointer_shown());
  mouse::SHOWMOUSE();
  mouse::HIDEMOUSE();
  EXPECT_FALSE(platform::pointer_shown());
}

// Cells count from 1 and are 8 pixels wide and high, so cell 5,3 lies at pixel (5 - 1) * 8 = 32
// and (3 - 1) * 8 = 16. In pixel mode GETMOUSEXY gives 33 and 17, and ASKMOUSE 34 and 18.
// MOUSETEXTMODE is global and is put back at the end for later tests.
TEST(Mouse, PositionRounding) {
  Session s;
  platform::set_mouse(5, 3, 0);  // pixels 32, 16
  mouse::word x = 0, y = 0;
  // Starting from true shows that ASKMOUSE writes the flags even when no button is down.
  bool k1 = true, k2 = true, k3 = true;
  mouse::GETMOUSEXY(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 3);
  mouse::ASKMOUSE(x, y, k1, k2, k3);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 3);
  EXPECT_FALSE(k1 || k2 || k3);
  // In pixel mode the two differ: the read adds one more.
  mouse::MOUSETEXTMODE = false;
  mouse::GETMOUSEXY(x, y);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 17);
  mouse::ASKMOUSE(x, y, k1, k2, k3);
  EXPECT_EQ(x, 34);
  EXPECT_EQ(y, 18);
  mouse::MOUSETEXTMODE = true;
}

TEST(Mouse, ButtonBits) {
  Session s;
  mouse::word x = 0, y = 0;
  bool k1 = false, k2 = false, k3 = false;
  platform::set_mouse(1, 1, rig::LEFT | rig::MIDDLE);
  mouse::ASKMOUSE(x, y, k1, k2, k3);
  EXPECT_TRUE(k1);
  EXPECT_TRUE(k2);
  EXPECT_FALSE(k3);
  // The variables keep their values from the first read, so k1 and k2 must be actively reset, not
  // just k3 set.
  platform::set_mouse(1, 1, rig::RIGHT);
  mouse::ASKMOUSE(x, y, k1, k2, k3);
  EXPECT_FALSE(k1);
  EXPECT_FALSE(k2);
  EXPECT_TRUE(k3);
}

}  // namespace
