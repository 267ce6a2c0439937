// SPDX-License-Identifier: MIT
// Push buttons, WAITBUTTON and the message box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/button.hpp"
#include "controls/messages.hpp"
#include "input/akm.hpp"
#include "support/session.hpp"
#include "windos/cells.hpp"

namespace {

using testing_support::Session;
using K = rig::Key;

// The shadow is half a cell thick: lower halves to the right of the caption, upper halves in the
// row beneath it.
constexpr std::uint8_t UPPER_HALF = 223, LOWER_HALF = 220;

// A caption at (10, 5) over a white-on-blue area, so the shadow's background shows.
void paint_under(int x1, int x2, int y1, int y2, std::uint8_t attr) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      windos::PUTCHARATR(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), attr,
                         windos::COORD::A);
}

// Fixes the colours the tests rely on: 0x20 for an idle caption, 0x2F for an active one and 0x2E
// for the hot letter. The last argument serves both as the button's focus number and as the
// message it posts.
button::TBUTTON make(int x, int y, std::string_view caption, std::int16_t nomer) {
  return button::TBUTTON(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 15, 14, 0,
                         2, caption, nomer);
}

TEST(Button, ReleasedLookWithShadowAndHotKey) {
  Session s;
  // Must come before the button is built, since the button notes the attribute it finds under
  // itself. From 0x17 the shadow keeps the blue background and takes black ink, which gives 0x10.
  paint_under(1, 80, 4, 7, 0x17);
  akm::ACTIVNOMER = 1;
  button::TBUTTON b = make(10, 5, "  ~Записать  "_cp, 2);
  EXPECT_EQ(b.LINE, "  Записать  "_cp);
  EXPECT_EQ(b.NCB, 3);
  // The caption fills 12 cells, columns 10 … 21, and X2 takes in the shadow column as well.
  EXPECT_EQ(b.COORD.X2, 22);
  EXPECT_EQ(b.OATR, 0x17);
  EXPECT_EQ(s.text(10, 5, 12), "  Записать  ");
  EXPECT_EQ(s.attr(10, 5), 0x20);      // black on green: not active
  EXPECT_EQ(s.attr(12, 5), 0x2E);      // the hot-key letter yellow on green
  EXPECT_EQ(s.ch(22, 5), LOWER_HALF);  // right shadow
  EXPECT_EQ(s.attr(22, 5), 0x10);      // black on the background found under the caption
  EXPECT_EQ(s.ch(10, 6), ' ');         // the bottom shadow starts one column right
  for (int x = 11; x <= 22; ++x) EXPECT_EQ(s.ch(x, 6), UPPER_HALF) << x;
  EXPECT_EQ(s.attr(11, 6), 0x10);

  akm::ACTIVNOMER = 2;
  // The focus number is a global that repaints nothing by itself; the new colour shows after a
  // draw.
  b.DRAW();
  EXPECT_EQ(s.attr(10, 5), 0x2F);  // white when active
  EXPECT_EQ(s.attr(12, 5), 0x2E);

  button::TBUTTON plain = make(10, 10, " Plain "_cp, 3);
  // 0 means that the caption has no hot key, so all seven cells keep the plain colour.
  EXPECT_EQ(plain.NCB, 0);
  for (int x = 10; x < 17; ++x) EXPECT_EQ(s.attr(x, 10), 0x20) << x;
}

// Runs a window of buttons: the pass of every button, then the focus step;
// records the message of every pass.
struct ButtonWindow {
  // Not owned: the buttons are locals of the test and must outlive the loop.
  std::vector<button::TBUTTON*> buttons;
  std::vector<int> messages;
  void loop() {
    for (;;) {
      akm::ANALIZKM();
      for (auto* b : buttons) b->MENEDGER();
      // The focus range is 1 to the number of buttons, so a window's buttons must be numbered from
      // 1 without gaps.
      akm::MENEDGER(1, static_cast<std::int16_t>(buttons.size()));
      if (akm::MESSAGE != 0) messages.push_back(akm::MESSAGE);
    }
  }
};

// A press goes through three states here: held on the caption, dragged off, and released
// elsewhere. Only a release on the caption posts, while the focus moves as soon as the button is
// pressed.
TEST(Button, MouseShowsPressedLookAndPressesOnlyOnRelease) {
  Session s;
  akm::ACTIVNOMER = 1;
  button::TBUTTON a = make(10, 5, " ~First "_cp, 1);
  button::TBUTTON b = make(30, 5, "  ~Записать  "_cp, 2);
  ButtonWindow w{{&a, &b}, {}};

  // Pressed, the caption moves from columns 30 … 41 to 31 … 42. It then covers the old right
  // shadow in column 42, and column 43 must stay blank because a pressed button has no shadow.
  s.press(32, 5).ticks(1).check([&](rig::Rig& r) {
    EXPECT_TRUE(b.PRESSED);
    EXPECT_EQ(r.text(31, 5, 12), "  Записать  ");  // moved one column right
    EXPECT_EQ(r.text(29, 5, 2), "  ");             // old first cell and its left erased
    EXPECT_EQ(r.ch(31, 6), ' ');                   // no bottom shadow
    EXPECT_EQ(r.ch(43, 5), ' ');
  });
  s.mouse(60, 5, rig::LEFT).check([&](rig::Rig& r) {  // dragged off: released look
    EXPECT_FALSE(b.PRESSED);
    EXPECT_EQ(r.text(30, 5, 12), "  Записать  ");
    EXPECT_EQ(r.ch(31, 6), UPPER_HALF);
  });
  s.release(60, 5).check([&](rig::Rig&) {
    EXPECT_EQ(akm::ACTIVNOMER, 2);  // abandoned, yet the button took the focus
  });
  // A full press on the caption of the first button posts its number once.
  s.press(11, 5).ticks(2).release(11, 5).ticks(1);
  // The steps and checks above are only queued; they play during this run. The single 1 in
  // messages therefore also proves that the abandoned press on the second button posted nothing.
  s.run([&] { w.loop(); });
  EXPECT_EQ(w.messages, std::vector<int>{1});
  EXPECT_EQ(akm::ACTIVNOMER, 1);
  EXPECT_EQ(s.steps_left(), 0u);
}

TEST(Button, PendingRepaintDoesNotEndAPress) {
  Session s;
  akm::ACTIVNOMER = 1;
  button::TBUTTON a = make(10, 5, " ~First "_cp, 1);
  std::vector<int> messages;
  s.press(11, 5).ticks(1).release(11, 5).ticks(1);
  // Written out instead of using ButtonWindow because the flag has to be raised between reading
  // the input and the button's own pass.
  s.run([&] {
    for (;;) {
      akm::ANALIZKM();
      if (akm::MPRESS) akm::REPFLAG = true;  // as if an earlier control had just redrawn
      a.MENEDGER();
      if (akm::MESSAGE != 0) messages.push_back(akm::MESSAGE);
    }
  });
  EXPECT_EQ(messages, std::vector<int>{1});
}

// A hot key is matched by more than its code: the letter case, the same key on the other layout (p
// for з) and a look-alike letter (Cyrillic Н for H) all count. Extended keys must not match,
// although Up carries the code of 'H' and 135 is 'З' in CP866.
TEST(Button, Keyboard) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> key;
    std::int16_t focus;  // ACTIVNOMER before the key
    int message;         // posted by the buttons, 0 none
    std::int16_t focus_after;
    bool consumed;
  } const cases[] = {
      {"hot key, other button active", [](rig::Rig& r) { r.key("з"); }, 3, 1, 1, true},
      {"hot key upper case", [](rig::Rig& r) { r.key("З"); }, 2, 1, 1, true},
      {"latin hot key either case", [](rig::Rig& r) { r.key("h"); }, 1, 2, 2, true},
      {"enter on the active button", [](rig::Rig& r) { r.key(K::Enter); }, 3, 3, 3, true},
      {"enter presses only the active one", [](rig::Rig& r) { r.key(K::Enter); }, 1, 1, 1, true},
      {"no hot key on a plain caption", [](rig::Rig& r) { r.key("x"); }, 3, 0, 3, false},
      {"the key of з on a Latin layout", [](rig::Rig& r) { r.key("p"); }, 3, 1, 1, true},
      {"Cyrillic Н looks like the H of Help", [](rig::Rig& r) { r.key("Н"); }, 1, 2, 2, true},
      {"Cyrillic н too", [](rig::Rig& r) { r.key("н"); }, 1, 2, 2, true},
      {"Up has the scan code of H", [](rig::Rig& r) { r.key(K::Up); }, 2, 0, 2, false},
      {"extended key with the code of З", [](rig::Rig& r) { r.ext(135); }, 1, 0, 1, false},
      {"space is not Enter", [](rig::Rig& r) { r.key(K::Space); }, 3, 0, 3, false},
  };
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = c.focus;
    button::TBUTTON a = make(10, 5, "  ~Записать  "_cp, 1);
    button::TBUTTON b = make(30, 5, " ~Help "_cp, 2);
    button::TBUTTON p = make(50, 5, " Plain "_cp, 3);
    c.key(s);
    int message = -1;
    bool kpress = false, repflag = false;
    std::int16_t focus = 0;
    // One pass over all three buttons without the focus step, so a change of focus can only come
    // from a button.
    s.run([&] {
      akm::ANALIZKM();
      a.MENEDGER();
      b.MENEDGER();
      p.MENEDGER();
      message = akm::MESSAGE;
      kpress = akm::KPRESS;
      repflag = akm::REPFLAG;
      focus = akm::ACTIVNOMER;
    });
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(focus, c.focus_after) << c.name;
    EXPECT_EQ(kpress, !c.consumed) << c.name;
    EXPECT_EQ(repflag, c.consumed) << c.name;  // a press redraws and asks for a repaint pass
  }
}

TEST(WaitButton, EndsOnlyThroughTheButton) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    // False means that the script ran out while WAITBUTTON was still waiting, so the line after
    // the call was never reached.
    bool returns;
  } const cases[] = {
      {"other keys are ignored",
       [](rig::Rig& r) { r.key("x").key(K::Esc).key(K::F1).key(K::Space); }, false},
      {"hot key", [](rig::Rig& r) { r.key("x").key("o"); }, true},
      {"enter", [](rig::Rig& r) { r.key(K::Enter); }, true},
      {"mouse", [](rig::Rig& r) { r.press(38, 12).ticks(1).release(38, 12); }, true},
  };
  for (const Case& c : cases) {
    Session s;
    // No button here has this number; finding it again afterwards shows that WAITBUTTON puts the
    // caller's focus back.
    akm::ACTIVNOMER = 7;
    c.script(s);
    bool returned = false;
    std::int16_t focus = 0;
    s.run([&] {
      button::WAITBUTTON(36, 12, 0, 15, 14, 0, 2, "   ~OK   "_cp);
      returned = true;
      focus = akm::ACTIVNOMER;
    });
    EXPECT_EQ(returned, c.returns) << c.name;
    if (c.returns) {
      EXPECT_EQ(focus, 7) << c.name;
      EXPECT_EQ(s.steps_left(), 0u) << c.name;
      EXPECT_EQ(s.text(36, 12, 8), "   OK   ") << c.name;  // the button stays on the screen
    }
  }
}

// ---- MESSAGEDLG ---------------------------------------------------------------

struct Box {
  // Inclusive columns; both are 0 when no cell matched.
  int x1, x2;
};

// The box's columns as found on its first inside row.
Box find_box(rig::Rig& r, std::uint8_t bg) {
  // White on the box's background, for example 4 gives 0x4F. The first matching cell sets x1 and
  // each later one moves x2, so nothing else in row 10 may have this attribute.
  const std::uint8_t a = static_cast<std::uint8_t>(bg << 4 | 15);
  Box b{0, 0};
  for (int x = 1; x <= 80; ++x)
    if (r.attr(x, 10) == a) {
      if (b.x1 == 0) b.x1 = x;
      b.x2 = x;
    }
  return b;
}

// The box is the text plus 5 columns, kept between 41 and 77: 38 characters give 43 columns (19 …
// 61), 35 would give 40 and so get 41 (20 … 60), and 200 stop at 2 … 78.
TEST(MessageDlg, BoxWidthFollowsTheText) {
  struct Case {
    std::size_t length;
    int x1, x2;
  } const cases[] = {{10, 20, 60}, {35, 20, 60}, {38, 19, 61}, {50, 13, 67}, {200, 2, 78}, {255, 2, 78}};
  for (const Case& c : cases) {
    Session s;
    Box box{};
    // Measured while the box is open; the Esc queued behind it then closes the box so that the
    // call can return.
    s.check([&](rig::Rig& r) { box = find_box(r, 4); }).key(K::Esc);
    s.run([&] { messages::MESSAGEDLG(std::string(c.length, 'a'), messages::MTERROR); });
    EXPECT_EQ(box.x1, c.x1) << c.length;
    EXPECT_EQ(box.x2, c.x2) << c.length;
  }
}

// Types 0 and 9 fall back to background 1 without a title. Only the first two '|' break the text;
// a third stays in it as a character, since there are three text rows and the last one, row 13,
// also holds the button.
TEST(MessageDlg, LayoutByType) {
  struct Case {
    std::uint8_t typ;
    std::uint8_t bg;
    std::string title;  // UTF-8, empty: none
  } const cases[] = {
      {messages::MTINFORMATION, 3, " Информация "},
      {messages::MTERROR, 4, " Ошибка "},
      {0, 1, ""},
      {9, 1, ""},
  };
  for (const Case& c : cases) {
    Session s;
    s.check([&](rig::Rig& r) {
      const Box box = find_box(r, c.bg);
      EXPECT_EQ(box.x1, 20) << int(c.typ);
      EXPECT_EQ(box.x2, 60) << int(c.typ);
      const std::string top = r.text(20, 9, 41);
      // Both titles are tried for each type, so a wrong title fails the test just like a missing
      // one.
      for (const char* t : {" Информация ", " Ошибка "})
        EXPECT_EQ(top.find(t) != std::string::npos, c.title == t) << int(c.typ) << t;
      EXPECT_EQ(r.text(22, 11, 4), "один") << int(c.typ);
      EXPECT_EQ(r.text(22, 12, 3), "два") << int(c.typ);
      EXPECT_EQ(r.text(22, 13, 10), "три|четыре") << int(c.typ);
      EXPECT_EQ(r.text(36, 13, 8), "   OK   ") << int(c.typ);
      EXPECT_EQ(r.attr(39, 13), 0x2E) << int(c.typ);  // the hot-key letter of the OK button
    });
    s.key(K::Enter);
    s.run([&] { messages::MESSAGEDLG("один|два|три|четыре"_cp, c.typ); });
    EXPECT_EQ(s.steps_left(), 0u);
  }
}

// Unlike WAITBUTTON, the box ends on any key, not just on its hot key or Enter.
TEST(MessageDlg, AnyKeyOrTheCloseMarkClosesAndRestoresTheScreen) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
  } const cases[] = {
      {"enter", [](rig::Rig& r) { r.key(K::Enter); }},
      {"letter o", [](rig::Rig& r) { r.key("o"); }},
      {"letter O", [](rig::Rig& r) { r.key("O"); }},
      {"any letter", [](rig::Rig& r) { r.key("x"); }},
      {"extended key", [](rig::Rig& r) { r.key(K::F5); }},
      {"OK by mouse", [](rig::Rig& r) { r.press(38, 13).ticks(1).release(38, 13); }},
      {"close mark", [](rig::Rig& r) { r.press(23, 9).release(23, 9); }},
  };
  for (const Case& c : cases) {
    Session s;
    windos::FON(7, 1);
    const std::string before = s.screen();
    akm::ACTIVNOMER = 5;
    c.script(s);
    bool returned = false;
    bool leftover = true;
    s.run([&] {
      messages::MESSAGEDLG("Число"_cp, messages::MTINFORMATION);
      returned = true;
      // Read right after the call: the event that closed the box must be used up, or the caller
      // would act on it again.
      leftover = akm::KPRESS || akm::MPRESS || akm::MESSAGE != 0;
    });
    EXPECT_TRUE(returned) << c.name;
    EXPECT_EQ(s.steps_left(), 0u) << c.name;
    EXPECT_FALSE(leftover) << c.name;
    EXPECT_EQ(akm::ACTIVNOMER, 1) << c.name;  // left at the box's own focus number
    EXPECT_EQ(s.screen(), before) << c.name;
  }
}

TEST(MessageDlg, OverlongLinesStayInsideTheBox) {
  // The box spans columns 2 … 78, rows 9 … 15, its shadow columns 79 … 80 and row 16.
  const auto outside = [](int x, int y) { return x < 2 || y < 9 || y > 16; };
  // Both texts are 255 characters long. The first is one overlong line; the second puts its 251
  // characters into the third line, the one that shares its row with the OK button.
  for (const std::string& text : {std::string(255, 'a'), "a|b|" + std::string(251, 'c')}) {
    Session s;
    windos::FON(7, 1);
    const std::string before = s.screen();
    std::vector<std::uint16_t> cells;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) cells.push_back(static_cast<std::uint16_t>(s.ch(x, y) | s.attr(x, y) << 8));
    // Stays -1 if the check never runs, which then fails the comparison with 0.
    int changed_outside = -1;
    // Compares character and attribute of each cell while the box is open. Cells were stored row
    // by row, so column 2 of row 9 is index 8 * 80 + 1 = 641.
    s.check([&](rig::Rig& r) {
      changed_outside = 0;
      for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
          if (outside(x, y) &&
              cells[static_cast<std::size_t>((y - 1) * 80 + x - 1)] != (r.ch(x, y) | r.attr(x, y) << 8))
            ++changed_outside;
    });
    s.key(K::Esc);
    s.run([&] { messages::MESSAGEDLG(text, messages::MTERROR); });
    EXPECT_EQ(changed_outside, 0) << text.size();
    EXPECT_EQ(s.screen(), before) << text.size();
  }
}

TEST(MessageDlg, MouseElsewhereKeepsTheBoxOpen) {
  Session s;
  s.press(5, 5).ticks(1).release(5, 5);
  bool returned = false;
  // The script ends with the box still open, so the flag behind the call must stay false.
  s.run([&] {
    messages::MESSAGEDLG("Число"_cp, messages::MTERROR);
    returned = true;
  });
  EXPECT_FALSE(returned);
}

}  // namespace
