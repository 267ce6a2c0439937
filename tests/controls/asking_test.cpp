// SPDX-License-Identifier: MIT
// Selection lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/asking.hpp"
#include "input/akm.hpp"
#include "support/session.hpp"

namespace {

using testing_support::Session;
using K = rig::Key;

// Six items in column 10, rows 5 … 10, the way the program's lists look.
struct ListWindow {
  // Posts message 100 and has focus number 1; the other list posts 200 and has number 2. An
  // attribute is background * 16 + foreground, so 0 on 3 is 0x30 for a plain item, 14 on 3 is 0x3E
  // for its hot letter and 15 on 2 is 0x2F for the current item.
  asking::TASK list{6, 0, 3, 14, 15, 2, 100, 1};
  asking::TASK other{1, 0, 3, 14, 15, 2, 200, 2};
  std::vector<int> messages;
  // Grows in step with messages, so chosen[i] belongs to messages[i].
  std::vector<int> chosen;  // GETITEM at each posted message

  explicit ListWindow(bool hot_keys = true) {
    const char* const texts[] = {" ~Один ", " ~Два ", " ~Три ", " Ч~етыре ", " ~Жук ", " ~Шесть "};
    for (int i = 0; i < 6; ++i) {
      std::string t = cp866::from_utf8(texts[i]);
      // Without the marks the visible texts and columns stay the same; only the hot keys go.
      if (!hot_keys) std::erase(t, '~');
      list.SETASK(10, static_cast<std::uint8_t>(5 + i), t, cp866::from_utf8("help " + std::to_string(i + 1)),
                  static_cast<asking::word>(i + 1));
    }
    other.SETASK(40, 5, " ~Other "_cp, "other"_cp, 1);
  }
  // The order matters: input is read first, the lists then take what is theirs, and the focus step
  // comes last so that it sees only what they left. The message is read before the next pass
  // begins.
  void pass() {
    akm::ANALIZKM();
    list.MENEDGER();
    other.MENEDGER();
    akm::MENEDGER(1, 2);
    if (akm::MESSAGE != 0) {
      messages.push_back(akm::MESSAGE);
      chosen.push_back(akm::MESSAGE == 100 ? list.GETITEM() : other.GETITEM());
    }
  }
  // Has no exit of its own, so call it only inside Session::run, which gives control back to the
  // test.
  void loop() {
    for (;;) pass();
  }
};

TEST(Ask, DrawsItemsHotKeysAndHelp) {
  Session s;
  akm::ACTIVNOMER = 1;
  ListWindow w;
  EXPECT_EQ(w.list.ITEMS[3].LINE, " Четыре "_cp);
  // Counts from 1 in the text without its mark: blank, 'Ч', then 'е' is 3. On the screen that is
  // column 10 + 3 - 1 = 12, where the letter's colour is checked below.
  EXPECT_EQ(w.list.ITEMS[3].NCB, 3);
  EXPECT_EQ(s.text(10, 8, 8), " Четыре ");
  EXPECT_EQ(s.attr(10, 5), 0x2F);  // current item of the active list
  EXPECT_EQ(s.attr(11, 5), 0x2E);  // its hot-key letter
  EXPECT_EQ(s.attr(10, 8), 0x30);
  EXPECT_EQ(s.attr(12, 8), 0x3E);  // 'е' of " Ч~етыре "
  // The inactive list still shows its current item's help on row 25 (drawn last).
  EXPECT_EQ(s.text(1, 25, 6), "other ");
  w.list.DRAW();
  EXPECT_EQ(s.text(1, 25, 7), "help 1 ");
}

TEST(Ask, KeyboardNavigationClampsAndChoosing) {
  struct Case {
    const char* name;
    std::vector<K> keys;
    // Expected TEK, counted from 1 and starting at 1.
    int tek;
    std::vector<int> messages;
  } const cases[] = {
      {"up at the top", {K::Up}, 1, {}},
      {"home at the top", {K::Home}, 1, {}},
      {"left at the top", {K::Left}, 1, {}},
      {"down twice", {K::Down, K::Down}, 3, {}},
      {"right", {K::Right}, 2, {}},
      {"end", {K::End}, 6, {}},
      {"down at the bottom", {K::End, K::Down}, 6, {}},
      {"right at the bottom", {K::End, K::Right}, 6, {}},
      {"home from the middle", {K::Down, K::Down, K::Home}, 1, {}},
      {"enter chooses the current item", {K::Down, K::Down, K::Enter}, 3, {100}},
      {"tab is left for the focus step", {K::Tab, K::Down}, 1, {}},
  };
  for (const Case& c : cases) {
    Session s;
    // Set before the window is built, because adding the items already draws them in colours that
    // depend on the focus.
    akm::ACTIVNOMER = 1;
    ListWindow w;
    for (K k : c.keys) s.key(k);
    s.run([&] { w.loop(); });
    EXPECT_EQ(w.list.TEK, c.tek) << c.name;
    EXPECT_EQ(w.messages, c.messages) << c.name;
    if (!c.messages.empty()) {
      EXPECT_EQ(w.chosen.front(), c.tek) << c.name;
    }
    // Keys the list used never moved the focus.
    EXPECT_EQ(akm::ACTIVNOMER, c.keys.front() == K::Tab ? 2 : 1) << c.name;
  }
}

TEST(Ask, HotKeys) {
  struct Case {
    const char* name;
    const char* key;  // UTF-8
    std::int16_t focus;
    bool hot_keys;
    int tek;
    bool posted;
    // True when the list must clear KPRESS, so that no later control acts on the same key.
    bool consumed;
  } const cases[] = {
      {"lower-case Cyrillic", "ж", 1, true, 5, true, true},
      {"upper-case Cyrillic", "Ж", 1, true, 5, true, true},
      {"a letter of no item", "x", 1, true, 1, false, false},
      {"letter inside the text", "Е", 1, true, 4, true, true},
      {"inactive list ignores it", "ж", 2, true, 1, false, false},
      {"items without '~'", "ж", 1, false, 1, false, false},
  };
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = c.focus;
    ListWindow w(c.hot_keys);
    s.key(c.key);
    bool kpress = false;
    // Neither 0 nor 100, so a body that stopped early cannot look like a correct answer.
    int message = -1;
    // One pass without the focus step, so the flags show what the list alone did with the key.
    s.run([&] {
      akm::ANALIZKM();
      w.list.MENEDGER();
      kpress = akm::KPRESS;
      message = akm::MESSAGE;
    });
    EXPECT_EQ(w.list.TEK, c.tek) << c.name;
    EXPECT_EQ(message, c.posted ? 100 : 0) << c.name;
    EXPECT_EQ(kpress, !c.consumed) << c.name;
  }
}

// A release posts only over the item that is already current. Dragging from item 2 to row 9 makes
// item 5 current while the button is held, so the release there posts; when the release itself is
// the first event seen on row 9, it only moves TEK to 5.
TEST(Ask, Mouse) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    std::int16_t focus;
    int tek;
    std::vector<int> messages;
  } const cases[] = {
      {"press on 2, release over 5 posts with 5",
       [](rig::Rig& r) {
         r.press(12, 6).mouse(12, 7, rig::LEFT).mouse(12, 9, rig::LEFT).release(12, 9);
       },
       1, 5, {100}},
      {"click in an inactive list", [](rig::Rig& r) { r.click(11, 7); }, 2, 3, {100}},
      {"first press only makes the item current", [](rig::Rig& r) { r.press(11, 7); }, 1, 3, {}},
      {"one column right of the text still hits", [](rig::Rig& r) { r.click(15, 6); }, 1, 2, {100}},
      {"two columns right misses", [](rig::Rig& r) { r.click(16, 6); }, 1, 1, {}},
      {"release seen first over another item", [](rig::Rig& r) { r.press(11, 6).release(11, 9); },
       1, 5, {}},
      {"release off the items",
       [](rig::Rig& r) { r.press(11, 6).mouse(30, 6, rig::LEFT).release(30, 6); }, 1, 2, {}},
  };
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = c.focus;
    ListWindow w;
    c.script(s);
    s.run([&] { w.loop(); });
    EXPECT_EQ(w.list.TEK, c.tek) << c.name;
    EXPECT_EQ(w.messages, c.messages) << c.name;
    if (!c.messages.empty()) {
      EXPECT_EQ(w.chosen.front(), c.tek) << c.name;
    }
    // A TEK other than 1 proves that the mouse hit an item, and a hit must also bring the focus to
    // this list, even from the other one.
    if (c.tek != 1) {
      EXPECT_EQ(akm::ACTIVNOMER, 1) << c.name;
    }
  }
}

// The search must not stop at its first match. "Alpha" and "Atom" both answer to 'a' and item 3 is
// taken; column 14 lies in both items of row 5 and item 2 is taken.
TEST(Ask, LastMatchingItemWins) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    int tek;
  } const cases[] = {
      {"two items share a hot key", [](rig::Rig& r) { r.key("a"); }, 3},
      {"overlapping items under the mouse", [](rig::Rig& r) { r.press(14, 5); }, 2},
  };
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = 1;
    asking::TASK list(3, 0, 3, 14, 15, 2, 100, 1);
    list.SETASK(10, 5, " ~Alpha "_cp, ""_cp, 1);
    list.SETASK(13, 5, " ~Beta "_cp, ""_cp, 2);  // covers columns 13 … 19 of item 1's row
    list.SETASK(10, 7, " ~Atom "_cp, ""_cp, 3);
    c.script(s);
    s.run([&] {
      akm::ANALIZKM();
      list.MENEDGER();
    });
    EXPECT_EQ(list.TEK, c.tek) << c.name;
  }
}

TEST(Ask, MouseEventIsConsumedOnlyOnAnItem) {
  Session s;
  ListWindow w;
  // Both start opposite to what is expected, so a body that never ran would fail the test.
  bool on_item = true, elsewhere = false;
  s.press(11, 6).release(11, 6).press(60, 20);
  s.run([&] {
    akm::ANALIZKM();
    w.list.MENEDGER();
    on_item = akm::MPRESS;
    // This call takes the release without showing it to the list; the next one takes the press at
    // (60, 20), which lies on no item and must stay for other controls.
    akm::ANALIZKM();
    akm::ANALIZKM();
    w.list.MENEDGER();
    elsewhere = akm::MPRESS;
  });
  EXPECT_FALSE(on_item);
  EXPECT_TRUE(elsewhere);
}

}  // namespace
