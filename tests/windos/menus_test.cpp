// SPDX-License-Identifier: MIT
// The modal menu, the two-choice prompt, the exit prompt, the program end and the help line.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "input/akm.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "support/session.hpp"
#include "windos/menus.hpp"
#include "windos/windows.hpp"

namespace {

using testing_support::Session;

// The 2000 words are the 80 by 25 screen, each with the character in the low byte and the
// attribute in the high one, so comparing two snapshots catches a changed colour as well as a
// changed letter.
std::vector<platform::word> snapshot() {
  const platform::VideoBuffer& v = platform::active_buffer();
  std::vector<platform::word> cells;
  for (long n = 0; n < 2000; ++n) cells.push_back(v.cell(n));
  return cells;
}

// Runs ASK once and returns its result (-1 if the script ran out first).
int run_ask(Session& s, const std::function<int()>& ask) {
  // The lambda writes here once ask() returns, so a run cut short leaves -1, which cannot be
  // mistaken for the 0 of Esc or for an item number.
  int result = -1;
  s.run([&] { result = ask(); });
  return result;
}

// Three items in a row 1 of the whole screen: "One" at 1, "Two" at 11, "Six" at 21.
void three_items() {
  windos::SETASK(1, 1, 1, 1, "One", "");
  windos::SETASK(1, 2, 11, 1, "Two", "");
  windos::SETASK(1, 3, 21, 1, "Six", "");
}

// Table 1 with three items, text colour 15, hot-letter colour 14, background 1 and background 2
// for the current item. A plain item is therefore 1 * 16 + 15 = 0x1F and the current one 0x2F; a
// hot letter on the current item is 0x2E. The last four arguments are the steps of the arrow keys.
int ask3(std::int16_t left, std::int16_t right, std::int16_t up, std::int16_t down) {
  return windos::ASK(1, 3, 15, 14, 1, 2, left, right, up, down);
}

TEST(Ask, TwoChoiceNavigation) {
  using K = rig::Key;
  struct Case {
    const char* name;
    std::vector<K> keys;
    int result;
  } const cases[] = {
      {"enter", {K::Enter}, 1},
      {"right", {K::Right, K::Enter}, 2},
      {"right stays on 2", {K::Right, K::Right, K::Enter}, 2},
      {"left stays on 1", {K::Left, K::Enter}, 1},
      {"up and down do nothing", {K::Right, K::Up, K::Down, K::Enter}, 2},
      {"home", {K::Right, K::Home, K::Enter}, 1},
      {"end", {K::End, K::Enter}, 2},
      {"esc", {K::Right, K::Esc}, 0},
      {"tab", {K::Tab}, 250},
      {"f1 does nothing here", {K::F1, K::Right, K::Enter}, 2},
      {"space is no choice", {K::Space, K::Enter}, 1},
  };
  for (const Case& c : cases) {
    Session s;
    for (K k : c.keys) s.key(k);
    const int r = run_ask(s, [] {
      return windos::ASKOF2(7, 20, 3, " Да "_cp, " Нет "_cp, 14, 3, 4, 0);
    });
    EXPECT_EQ(r, c.result) << c.name;
    // The result alone would not do: if Space chose item 1, "space is no choice" would still give
    // 1, but the Enter behind it would be left in the script.
    EXPECT_EQ(s.steps_left(), 0u) << c.name;
  }
}

// An arrow adds its step to the current item. Below the first item it goes to the last (1 - 2 = -1
// gives 3), and past the end it stops at the last (1 + 5 = 6 gives 3). A step of 200 or more
// leaves the menu at once with step plus item, so 200 on item 3 returns 203 and 230 on item 2
// returns 232. 199 is still a step: 1 + 199 = 200 stops at item 3 and waits for Enter.
TEST(Ask, StepsWrapAndLeave) {
  using K = rig::Key;
  struct Case {
    const char* name;
    std::int16_t left, right, up, down;
    std::vector<K> keys;
    int result;
  } const cases[] = {
      {"negative step wraps to the last item", -2, 1, 0, 0, {K::Left, K::Enter}, 3},
      {"step past the end clamps", -1, 5, 0, 0, {K::Right, K::Enter}, 3},
      {"right 200 on item 3", -1, 200, 0, 1, {K::Down, K::Down, K::Right}, 203},
      {"right 200 on item 1", -1, 200, 0, 0, {K::Right}, 201},
      {"up 230 on item 2", -1, 1, 230, 0, {K::Right, K::Up}, 232},
      {"left 199 is a step", 199, 1, 0, 0, {K::Left, K::Enter}, 3},
      {"left -1 then down 1", -1, 1, 0, 1, {K::Down, K::Down, K::Left, K::Enter}, 2},
  };
  for (const Case& c : cases) {
    Session s;
    three_items();
    for (K k : c.keys) s.key(k);
    EXPECT_EQ(run_ask(s, [&] { return ask3(c.left, c.right, c.up, c.down); }), c.result) << c.name;
  }
}

// ASK acts on the first waiting key and drops the rest. Were the second Right kept, the current
// item would move on to 3 before Enter and the result would be 3 instead of 2.
TEST(Ask, KeysTypedAheadAreDroppedAfterEachPoll) {
  Session s;
  three_items();
  s.check([](rig::Rig&) {
     platform::push_extended_key(77);  // Right, Right in the buffer before one poll
     platform::push_extended_key(77);
   })
      .report()
      .key(rig::Key::Enter);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 2);
}

TEST(Ask, DrawsCurrentItemAndRestoresTextAttr) {
  Session s;
  three_items();
  console::TEXTATTR = 0x5C;
  // Checks are script steps, so this one runs while ASK is waiting for input. TEXTATTR holds the
  // menu's own colour at that point; the caller's 0x5C is back once ASK has returned.
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 1, 3), "One");
    EXPECT_EQ(r.attr(1, 1), 0x2F);   // current: F on AB
    EXPECT_EQ(r.attr(11, 1), 0x1F);  // the others: F on B
    EXPECT_EQ(console::TEXTATTR, 0x1F);
  });
  s.key(rig::Key::Right).check([](rig::Rig& r) {
    EXPECT_EQ(r.attr(1, 1), 0x1F);
    EXPECT_EQ(r.attr(11, 1), 0x2F);
  });
  s.key(rig::Key::Esc);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 0);
  EXPECT_EQ(console::TEXTATTR, 0x5C);
}

TEST(Ask, ItemsAreRelativeToTheConsoleWindow) {
  Session s;
  console::WINDOW(11, 6, 30, 10);
  windos::SETASK(2, 1, 2, 3, "Alpha", "");
  // Column 11 + 2 - 1 = 12 and row 6 + 3 - 1 = 8: the coordinates given to SETASK count from 1
  // inside the console window.
  s.check([](rig::Rig& r) { EXPECT_EQ(r.text(12, 8, 5), "Alpha"); });
  s.key(rig::Key::Esc);
  EXPECT_EQ(run_ask(s, [] { return windos::ASK(2, 1, 15, 14, 1, 2, -1, 1, 0, 0); }), 0);
}

struct HotCase {
  const char* name;
  bool cases_folded;  // ASKCASES
  const char* typed;  // UTF-8
  int result;         // -1: no choice (the script runs out)
};

// The letter after the marker is the hot key, so "x" finds nothing although item 3 begins with it.
// Folding makes ё match both Ёж and ёлка, and the search stops at item 3. Turning ASKCASES off
// also turns off the Latin keys that stand for Cyrillic letters, not just the folding of case.
TEST(Ask, HotKeys) {
  const HotCase cases[] = {
      {"cyrillic lower", true, "д", 1}, {"cyrillic upper", true, "Д", 1},
      {"latin lower", true, "n", 2},    {"latin upper", true, "N", 2},
      {"exact case only", false, "д", -1}, {"exact case", false, "Д", 1},
      {"same letter: lower item wins", true, "ё", 3}, {"no such letter", true, "x", -1},
      {"the key of д on a Latin layout", true, "l", 1}, {"the key of ё on a Latin layout", true, "`", 3},
      {"exact case: no layout stand-in", false, "l", -1},
  };
  for (const HotCase& c : cases) {
    Session s;
    windos::ASKCASES = c.cases_folded;
    windos::SETASK(1, 1, 1, 2, "~Да"_cp, "");
    windos::SETASK(1, 2, 10, 2, "~No"_cp, "");
    windos::SETASK(1, 3, 20, 2, "x~Ёж"_cp, "");
    windos::SETASK(1, 4, 30, 2, "~ёлка"_cp, "");
    s.key(c.typed);
    EXPECT_EQ(run_ask(s, [] { return windos::ASK(1, 4, 15, 14, 1, 2, -1, 1, 0, 0); }), c.result)
        << c.name;
  }
}

// ASK takes the markers out of the table's own names, so hot keys last for one call. Code that
// shows the same menu again and wants them must call SETASK for its items first.
TEST(Ask, MarkersAreRemovedFromTheTable) {
  Session s;
  windos::SETASK(1, 1, 1, 2, "~Да"_cp, "");
  windos::SETASK(1, 2, 10, 2, "~Нет"_cp, "");
  windos::SETASK(1, 3, 20, 2, "a~b~c", "");
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 2, 3), "Да ");
    EXPECT_EQ(r.attr(1, 2), 0x2E);  // the hot letter: HF on the current item's background
    EXPECT_EQ(r.attr(2, 2), 0x2F);
    EXPECT_EQ(r.text(10, 2, 3), "Нет");
    EXPECT_EQ(r.attr(10, 2), 0x1E);
    EXPECT_EQ(r.attr(11, 2), 0x1F);
    EXPECT_EQ(r.text(20, 2, 4), "abc ");
    EXPECT_EQ(r.attr(21, 2), 0x1E);  // the letter after the first marker
    EXPECT_EQ(r.attr(22, 2), 0x1F);
  });
  s.key("н");
  EXPECT_EQ(run_ask(s, [] { return windos::ASK(1, 3, 15, 14, 1, 2, -1, 1, 0, 0); }), 2);
  EXPECT_EQ(windos::ASKM[1][1].NAME, "Да"_cp);
  EXPECT_EQ(windos::ASKM[1][3].NAME, "abc");

  // A second ASK without refilling: no hot keys, no hot-key colour.
  console::TEXTATTR = 0x07;
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.attr(1, 2), 0x2F);
    EXPECT_EQ(r.attr(10, 2), 0x1F);
  });
  s.key("н").key(rig::Key::Right).key(rig::Key::Enter);
  EXPECT_EQ(run_ask(s, [] { return windos::ASK(1, 3, 15, 14, 1, 2, -1, 1, 0, 0); }), 2);
}

// Both backgrounds become 0, so the current item's 0x2F and the others' 0x1F turn into the same
// 0x0F, while the hot letters keep colour 14 as 0x0E. The current item cannot be told by colour
// here.
TEST(Ask, MonochromeItemsLookAlikeButHotLettersKeepTheirColour) {
  Session s;
  windos::MONOHROME = true;
  windos::SETASK(1, 1, 1, 2, "~Да"_cp, "");
  windos::SETASK(1, 2, 10, 2, "~Нет"_cp, "");
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.attr(2, 2), 0x0F);
    EXPECT_EQ(r.attr(11, 2), 0x0F);
    EXPECT_EQ(r.attr(1, 2), 0x0E);
    EXPECT_EQ(r.attr(10, 2), 0x0E);
  });
  s.key(rig::Key::Esc);
  EXPECT_EQ(run_ask(s, [] { return windos::ASK(1, 2, 15, 14, 1, 2, -1, 1, 0, 0); }), 0);
}

// A press makes an item current, and a second press on it in a row chooses it. The press on item 1
// starts the count again, which is why the click at column 13 does not choose item 2 although it
// was clicked before. The choice falls on the press: the script has no release after the last one.
TEST(Ask, MouseNeedsTwoPressesOnTheSameItem) {
  Session s;
  three_items();
  s.click(12, 1).check([](rig::Rig& r) { EXPECT_EQ(r.attr(11, 1), 0x2F); });  // current, not chosen
  s.click(2, 1).check([](rig::Rig& r) { EXPECT_EQ(r.attr(1, 1), 0x2F); });   // item 1 in between
  s.click(13, 1).check([](rig::Rig& r) { EXPECT_EQ(r.attr(11, 1), 0x2F); });  // selects 2 again
  s.press(11, 1);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 2);
}

// "Two" covers columns 11 to 13, and the hit range runs on to column 11 + 3 = 14. Columns 10 and
// 15 miss, and so does the row below; after a miss the script runs out and the result is -1.
TEST(Ask, MouseHitsOneCellPastTheText) {
  struct Case {
    int x, y;
    int result;
  } const cases[] = {{11, 1, 2}, {13, 1, 2}, {14, 1, 2}, {15, 1, -1}, {10, 1, -1}, {11, 2, -1}};
  for (const Case& c : cases) {
    Session s;
    three_items();
    s.click(c.x, c.y).click(c.x, c.y);
    EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), c.result) << c.x << "," << c.y;
  }
}

// The first press falls on item 1, which is current from the start, and still does not choose it,
// or the result would be 1. With the button held, the current item follows the pointer to 3, and
// letting go there chooses nothing.
TEST(Ask, DraggingMovesTheCurrentItemAndRightButtonDoesNothing) {
  Session s;
  three_items();
  s.press(2, 1).press(12, 1).press(22, 1).release(22, 1)
      .check([](rig::Rig& r) { EXPECT_EQ(r.attr(21, 1), 0x2F); })
      .mouse(2, 1, rig::RIGHT).release(2, 1)
      .check([](rig::Rig& r) { EXPECT_EQ(r.attr(21, 1), 0x2F); })
      .key(rig::Key::Enter);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 3);
}

// The last item's help text decides for the whole menu. When it is empty, row 25 keeps its old
// contents even while item 1, which has a help text, is current. Otherwise the text is padded over
// the full row: 8 characters and 72 blanks.
TEST(Ask, HelpLineFollowsTheCurrentItemWhenTheLastItemHasHelp) {
  for (bool last_has_help : {true, false}) {
    Session s;
    windos::SETASK(1, 1, 1, 1, "One", "help one");
    windos::SETASK(1, 2, 11, 1, "Two", last_has_help ? "help two" : "");
    windos::WRITEABS(1, 25, "old");
    s.check([&](rig::Rig& r) {
      EXPECT_EQ(r.row(25), last_has_help ? "help one" + std::string(72, ' ') : "old" + std::string(77, ' '));
    });
    s.key(rig::Key::Right).check([&](rig::Rig& r) {
      if (last_has_help) {
        EXPECT_EQ(r.text(1, 25, 9), "help two ");
      }
    });
    s.key(rig::Key::Esc);
    run_ask(s, [] { return windos::ASK(1, 2, 15, 14, 1, 2, -1, 1, 0, 0); });
  }
}

TEST(Ask, StartInAsk) {
  Session s;
  three_items();
  windos::STARTINASK = 3;
  s.key(rig::Key::Enter);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 3);
  // The items have no markers, so the table is still complete after the first ASK and needs no
  // refill.
  windos::STARTINASK = 4;  // beyond the items: the first
  s.key(rig::Key::Enter);
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 1);
}

TEST(Ask, F1CallsTheHelpHook) {
  // Static, so that the lambda can use it without a capture; a lambda with a capture would not
  // convert to the plain function pointer that CALLHELP is.
  static int called = -1;
  Session s;
  windos::CALLHELP = [](windos::word topic) { called = topic; };
  windos::HELP_ITEM = 7;
  three_items();
  s.key(rig::Key::F1).key(rig::Key::Esc);
  // The menu goes on after the help hook returns: it is the Esc behind F1 that ends it with 0.
  EXPECT_EQ(run_ask(s, [] { return ask3(-1, 1, 0, 0); }), 0);
  EXPECT_EQ(called, 7);
}

// Names are cut to 50 characters and help texts to 80, one screen row. A table number above five
// is dropped without a write, so the loop over the tables must find no "x".
TEST(SetAsk, CutsTextsAndIgnoresTablesAboveFive) {
  Session s;
  windos::SETASK(2, 4, 3, 9, std::string(60, 'n'), std::string(90, 'h'));
  EXPECT_EQ(windos::ASKM[2][4].NAME, std::string(50, 'n'));
  EXPECT_EQ(windos::ASKM[2][4].HELP, std::string(80, 'h'));
  EXPECT_EQ(windos::ASKM[2][4].X, 3);
  EXPECT_EQ(windos::ASKM[2][4].Y, 9);
  windos::SETASK(6, 1, 1, 1, "x", "");  // no such table: nothing changes
  for (const auto& table : windos::ASKM) EXPECT_NE(table[1].NAME, "x");
}

TEST(HelpLine, PadsToTheWholeRowInItsOwnColours) {
  Session s;
  windos::MONOHROME = true;  // set directly, not through SETATR
  console::TEXTATTR = 0x4E;
  windos::HELPIN25("a rather long help text");
  windos::HELPIN25("short");
  EXPECT_EQ(s.row(25), "short" + std::string(75, ' '));
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.attr(x, 25), 0x30) << x;
  EXPECT_EQ(console::TEXTATTR, 0x4E);
  windos::HELPIN25("");
  EXPECT_EQ(s.row(25), std::string(80, ' '));
  // Row 24 keeps its colour although the last cell of row 25 was written; had that scrolled the
  // screen, the 0x30 of the help line would stand here.
  EXPECT_EQ(s.attr(80, 24), 0x07);
}

// Both corners belong to the rectangle, so columns 10 and 20 are in and 21 is out. The test sets
// MSTAT directly, since MOUSEINRECT reads the published position and needs no poll.
TEST(Events, MouseInRect) {
  struct Case {
    int x, y;
    bool in;
  } const cases[] = {{10, 5, true}, {20, 5, true}, {15, 5, true}, {21, 5, false},
                     {9, 5, false}, {15, 6, false}, {15, 4, false}};
  for (const Case& c : cases) {
    akm::MSTAT.X = static_cast<akm::word>(c.x);
    akm::MSTAT.Y = static_cast<akm::word>(c.y);
    EXPECT_EQ(windos::MOUSEINRECT(10, 5, 20, 5), c.in) << c.x << "," << c.y;
  }
}

TEST(Events, ClrKeyBufDropsEveryWaitingKey) {
  Session s;
  platform::push_key('a');
  platform::push_extended_key(59);
  platform::push_key('b');
  windos::CLRKEYBUF();
  EXPECT_EQ(platform::keys_waiting(), 0u);
}

TEST(ExitPrompt, LayoutAndColours) {
  Session s;
  s.check([](rig::Rig& r) {
    // The frame runs from column 15 to 50, so the title of 5 letters starts at 15 + (35 - 5) / 2 +
    // 1 = 31. The shadow takes two columns to the right and one row below, which makes (52, 15)
    // its far corner.
    EXPECT_EQ(r.text(31, 10, 5), "ВЫХОД");
    EXPECT_EQ(r.text(17, 10, 3), "[■]");
    EXPECT_EQ(r.text(15, 10, 1), "╔");
    EXPECT_EQ(r.text(50, 10, 1), "╗");
    EXPECT_EQ(r.text(16, 11, 15), "  Выйти в DOS ?");
    EXPECT_EQ(r.attr(16, 11), 0x4E);
    EXPECT_EQ(r.text(22, 13, 4), " Да ");
    EXPECT_EQ(r.attr(22, 13), 0x0E);  // current: yellow on black
    EXPECT_EQ(r.text(35, 13, 5), " Нет ");
    EXPECT_EQ(r.attr(35, 13), 0x4E);
    EXPECT_EQ(r.attr(52, 15), 0x07);  // the shadow
    EXPECT_FALSE(r.cursor().visible());
  });
  s.key(rig::Key::Esc);
  EXPECT_FALSE(s.run([] { windos::ASKTOEXIT(); }).exited);
}

TEST(ExitPrompt, EnterEndsWithABlankScreenAndCodeZero) {
  Session s;
  // The lines up to the speaker set up what the program end has to undo: a painted background, a
  // hidden cursor, a small console window and a sounding speaker. The blank screen must reach all
  // 80 by 25 cells, not just the window from (3, 3) to (40, 20).
  windos::FON(7, 1);
  windos::SETCURSV(windos::CURT::OFF);
  console::WINDOW(3, 3, 40, 20);
  platform::PORT_OUT(0x61, 0x03);  // the speaker on
  s.key(rig::Key::Enter);
  const rig::Result r = s.run([] { windos::ASKTOEXIT(); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(s.row(y), std::string(80, ' ')) << y;
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.attr(x, y), 0x0F) << x << "," << y;
  }
  EXPECT_TRUE(s.cursor().visible());
  EXPECT_EQ(s.cursor().column, 0);
  EXPECT_EQ(s.cursor().row, 0);
  EXPECT_EQ(platform::PORT_IN(0x61) & 0x03, 0);
}

TEST(ExitPrompt, DecliningReturnsWithTheScreenAsBefore) {
  using K = rig::Key;
  const std::vector<K> declines[] = {{K::Right, K::Enter}, {K::Esc}, {K::Tab}};
  for (const auto& keys : declines) {
    Session s;
    windos::FON(7, 1);
    console::WINDOW(2, 2, 79, 23);
    console::TEXTATTR = 0x1F;
    const auto before = snapshot();
    for (K k : keys) s.key(k);
    EXPECT_FALSE(s.run([] { windos::ASKTOEXIT(); }).exited);
    EXPECT_EQ(s.steps_left(), 0u);
    EXPECT_EQ(snapshot(), before);
    // WINDMIN counts from 0 with the row in the high byte, so the window's corner (2, 2) reads
    // 0x0101.
    EXPECT_EQ(console::WINDMIN, 0x0101);
    EXPECT_EQ(console::TEXTATTR, 0x1F);
    EXPECT_TRUE(windos::CURSVIZ);
    EXPECT_TRUE(s.cursor().visible());
    EXPECT_FALSE(akm::KPRESS);  // the declining key stays inside the prompt
  }
}

TEST(ExitPrompt, TwoClicksOnYesEnd) {
  Session s;
  s.click(23, 13).click(23, 13);
  const rig::Result r = s.run([] { windos::ASKTOEXIT(); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

// A main window as the program runs it: Esc ends the program, a click on its close
// mark asks first, F4 opens a tool window that shares the close mark's cells.
void main_loop() {
  windos::TWINWD w;
  w.OPEN(1, 1, 80, 24, 15, 1, "MAIN", 1, true);
  for (;;) {
    akm::ANKM();
    akm::MENEDGER(1, 1);
    if (w.TESTCLOSE()) windos::ASKTOEXIT();
    // This test follows the close-mark test in the same pass, so a prompt declined with Esc has to
    // return with KPRESS cleared. Otherwise the same Esc would be read here and end the program.
    if (akm::KPRESS && akm::KSTAT.DD == akm::DD_ESC) windos::ENDPRG();
    if (akm::KPRESS && akm::KSTAT.DD == akm::DD_F4) {
      windos::TWINWD tool;
      tool.OPEN(1, 1, 80, 25, 14, 0, "TOOL", 1, false);
      for (;;) {
        akm::ANALIZKM();
        if (tool.TESTCLOSE()) break;  // closes on the press
      }
      tool.CLOSEW();
      // The tool window closed on the press, so the button is still down, and TESTCLOSE also
      // answers a release. Both windows have their mark in columns 3 to 5 of row 1; without this
      // wait the release would reach the main window's mark and bring up the exit prompt.
      akm::leave_modal();
      w.GOTOW();
    }
  }
}

// The run must end because the script is used up, not because the program ended. With no steps
// left and no exit, the main loop was still polling after the Esc.
TEST(ModalReturn, EscThatDeclinesTheExitPromptDoesNotEndTheProgram) {
  Session s;
  s.click(4, 1)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(31, 10, 5), "ВЫХОД"); })
      .key(rig::Key::Esc)
      .ticks()
      .check([](rig::Rig& r) { EXPECT_NE(r.text(31, 10, 5), "ВЫХОД"); });
  const rig::Result r = s.run(main_loop);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(s.steps_left(), 0u);
}

// Both titles have 4 letters and both frames are 80 columns wide, so TOOL and MAIN start in the
// same column, 1 + (79 - 4) / 2 + 1 = 39, and one position tells which window is on top. The ticks
// between press and release keep the button down while leave_modal waits.
TEST(ModalReturn, AWindowClosedByAPressReturnsAfterTheRelease) {
  Session s;
  s.ext(62)  // F4
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(39, 1, 4), "TOOL"); })
      .press(4, 1)
      .ticks()
      .ticks()
      .release(4, 1)
      .ticks()
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(39, 1, 4), "MAIN");
        EXPECT_NE(r.text(31, 10, 5), "ВЫХОД");  // the release did not reach the main window
      })
      .ticks();
  const rig::Result r = s.run(main_loop);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(s.steps_left(), 0u);
}

// The script has four steps. The first ANKM takes the press and the repaint pass takes none,
// though it clears the published buttons. leave_modal must still notice the held button and take
// the tick and the release, which leaves one step, the key. That key then arrives as usual with no
// click before it.
TEST(ModalReturn, LeaveModalWaitsEvenAfterARepaintPass) {
  Session s;
  s.press(30, 5).ticks().release(30, 5).key("z");
  s.run([&] {
    akm::ANKM();
    ASSERT_TRUE(akm::MSTAT.K1);
    akm::REPFLAG = true;
    akm::ANKM();  // a repaint pass clears the published buttons without reading them
    akm::MESSAGE = 3;
    akm::leave_modal();
    EXPECT_EQ(s.steps_left(), 1u);  // the held poll and the release were taken
    EXPECT_FALSE(akm::MPRESS);
    EXPECT_EQ(akm::MESSAGE, 0);
    akm::ANKM();
    EXPECT_FALSE(akm::MSTAT.CLICK);
    EXPECT_TRUE(akm::KPRESS);
  });
}

TEST(Startup, WindosInitialisation) {
  Session s;
  // The settings get values other than the defaults first, so the checks below show that
  // initialise() sets them itself and does not merely find them right.
  windos::ASKCASES = false;
  windos::RAMKAT = 3;
  windos::MONOHROME = true;
  windos::CALLHELP = [](windos::word) {};
  windos::initialise();
  EXPECT_TRUE(windos::ASKCASES);
  EXPECT_EQ(windos::RAMKAT, 1);
  EXPECT_FALSE(windos::MONOHROME);
  EXPECT_EQ(windos::CALLHELP, &windos::NILHELP);
  EXPECT_TRUE(windos::MOUSEINWORK);
  EXPECT_TRUE(platform::pointer_shown());
}

}  // namespace
