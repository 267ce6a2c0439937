// SPDX-License-Identifier: MIT
// Line editors and the number grammar.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "controls/edit.hpp"
#include "input/akm.hpp"
#include "support/session.hpp"
#include "windos/cells.hpp"

namespace {

using testing_support::Session;
using K = rig::Key;
using Script = std::function<void(rig::Rig&)>;

// Drives the line editors with scripted keys and clicks and compares their text, the screen cells
// and the cursor with tables of expected values; the number grammar is checked directly, without a
// screen. A field draws itself on construction, so a test that cares about the focus sets the
// shared ACTIVNOMER before making the field. The script is queued first and then run: a pass calls
// ANALIZKM for the next event, then MENEDGER of the fields, and akm::MENEDGER last where the focus
// may move on. What a field leaves in KPRESS is what the later calls of that pass still see, so
// this order matters.
const std::string THIRTY = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";

// A string field at (10, 5): white on blue, green while untouched, marks yellow on red.
edit::TEDITOR make_field(std::string_view text, std::uint8_t len = 12, std::uint8_t nomer = 1,
                         std::uint8_t y = 5, std::string_view zapsim = "") {
  // With x = 10 and len = 12 the text cells are columns 10 … 21, and the scroll marks stand just
  // outside them at 9 and 22. The characters in zapsim are the ones the field refuses.
  return edit::TEDITOR(10, y, 15, 1, 2, 14, 4, text, zapsim, len, 200, nomer);
}

// A number field for 0 … 255. The range is not applied to the starting value, so tests may begin
// with 300 or -1 and watch what happens on leaving.
edit::EDITLONGINT make_number(std::int32_t value, std::uint8_t y, std::uint8_t nomer) {
  return edit::EDITLONGINT(10, y, 15, 1, 2, 14, 4, value, 0, 255, 12, nomer);
}

// Hexadecimal is read as a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 the smallest value.
// Decimal is limited by its magnitude before the sign counts: -2147483648 is refused although the
// type could hold it. Leading zeros do not count towards the eight hexadecimal digits, and blanks
// are accepted in front of the number but not behind it or inside it.
TEST(ParseLongInt, Grammar) {
  constexpr std::int32_t LO = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* text;
    // No value means that the text is not a number, which must stay distinct from a valid 0.
    std::optional<std::int32_t> value;
  } const cases[] = {
      {"255", 255},          {"$FF", 255},          {"$ff", 255},
      {"0", 0},              {"-0", 0},             {"2147483647", 2147483647},
      {"$FFFFFFFF", -1},     {"$80000000", LO},     {"$7FFFFFFF", 2147483647},
      {"$000000001", 1},     {"   12", 12},         {"-5", -5},
      {"+7", 7},             {"-$10", -16},         {"+$ff", 255},
      {"2147483648", {}},    {"-2147483648", {}},   {"$100000000", {}},
      {"25#", {}},           {"FF", {}},            {"", {}},
      {"   ", {}},           {"-", {}},             {"+", {}},
      {"$", {}},             {"-$", {}},            {"12 ", {}},
      {"1-2", {}},           {"--1", {}},           {"$G", {}},
      {"$ FF", {}},          {"101/", {}},          {"9999999999999", {}},
      // Hexadecimal written as in C and as in assembly, as the panel shows it.
      {"0x55", 0x55},        {"0X55", 0x55},        {"55h", 0x55},
      {"55H", 0x55},         {"0ffh", 255},         {"-0x10", -16},
      {"0h", 0},             {"FFFFFFFFh", -1},     {"0x100000000", {}},
      {"0x", {}},            {"h", {}},             {"0x5h", {}},
      {"$55h", {}},          {"0x$5", {}},          {"55 h", {}},
      {"x55", {}},           {"0b101", {}},         {"1h2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(edit::parse_longint(c.text), c.value) << '"' << c.text << '"';
}

// A mark on the right means that the append position, one past the last character, lies outside
// the window. Eleven characters put it in cell 12 and need no mark; twelve put it at 13, so the
// mark (16) appears although the whole text is visible.
TEST(Editor, UntouchedLookAndScrollMarks) {
  struct Case {
    std::string text;
    std::uint8_t right_mark;
  } const cases[] = {{"255", ' '}, {"ABCDEFGHIJK", ' '}, {"ABCDEFGHIJKL", 16}, {THIRTY, 16}};
  for (const Case& c : cases) {
    Session s;
    // The field has number 1, so it is built without the focus. This must come before make_field,
    // whose drawing is checked straight away.
    akm::ACTIVNOMER = 2;
    edit::TEDITOR e = make_field(c.text);
    // Padding and then cutting to twelve gives the expected cells for short and long texts alike.
    EXPECT_EQ(s.text(10, 5, 12), (c.text + std::string(12, ' ')).substr(0, 12)) << c.text;
    EXPECT_EQ(s.attr(10, 5), 0x2F) << c.text;  // untouched: on green
    EXPECT_EQ(s.ch(9, 5), ' ') << c.text;
    EXPECT_EQ(s.attr(9, 5), 0x4E) << c.text;
    EXPECT_EQ(s.ch(22, 5), c.right_mark) << c.text;
    EXPECT_FALSE(e.ACTIV) << c.text;
  }
  Session s;
  // The field is destroyed at the end of this statement; the checks below read what its
  // constructor left on the screen.
  make_field("255");
  EXPECT_EQ(s.attr(14, 5), 0x1F);  // the blank rest of the field is on the touched background
  EXPECT_EQ(s.cursor().column, 9);  // active: the cursor on the first cell
  // The hardware cursor counts from 0, so row 4 is the field's row 5.
  EXPECT_EQ(s.cursor().row, 4);
  EXPECT_TRUE(s.cursor().visible());
}

// The character under the cursor is number POZ + CURS - 1, both counted from 1. After End on the
// thirty characters, POZ 20 and CURS 12 give 31, the append position, so the last text cell is
// blank and the right mark is gone.
TEST(Editor, Editing) {
  struct Case {
    const char* name;
    std::string text;
    // Puts the window or the cursor where the case needs it by writing the fields directly,
    // without keys.
    std::function<void(edit::TEDITOR&)> setup;
    Script keys;
    std::string line;
    int poz, curs;
    std::string shown;  // the twelve text cells, "" = not checked
    std::uint8_t left_mark, right_mark;
  } const cases[] = {
      {"first key replaces the untouched text", "255", nullptr, [](rig::Rig& r) { r.key("7"); },
       "7", 1, 2, "7           ", ' ', ' '},
      {"a cursor move ends the untouched state", "255", nullptr,
       [](rig::Rig& r) { r.key(K::Right).key("7"); }, "2755", 1, 3, "", ' ', ' '},
      {"insert inside", "HELLO", nullptr,
       [](rig::Rig& r) { r.key(K::Right).key(K::Right).key("X"); }, "HEXLLO", 1, 4, "", ' ', ' '},
      {"overwrite on the E", "HELLO", nullptr,
       [](rig::Rig& r) { r.key(K::Ins).key(K::Right).key("X"); }, "HXLLO", 1, 3, "", ' ', ' '},
      {"overwrite after the O appends", "HELLO", nullptr,
       [](rig::Rig& r) { r.key(K::Ins).key(K::End).key("X"); }, "HELLOX", 1, 7, "", ' ', ' '},
      {"end of a long text", THIRTY, nullptr, [](rig::Rig& r) { r.key(K::End); }, THIRTY, 20, 12,
       "TUVWXYZ1234 ", 17, ' '},
      {"home again", THIRTY, nullptr, [](rig::Rig& r) { r.key(K::End).key(K::Home); }, THIRTY, 1, 1,
       "ABCDEFGHIJKL", ' ', 16},
      {"right past the window scrolls", THIRTY, nullptr,
       [](rig::Rig& r) {
         // Eleven moves bring the cursor from cell 1 to cell 12; the twelfth leaves it there and
         // moves the window to POZ 2, so the cursor is on character 13.
         for (int i = 0; i < 12; ++i) r.key(K::Right);
       },
       THIRTY, 2, 12, "BCDEFGHIJKLM", 17, 16},
      {"left past the window scrolls back", THIRTY, [](edit::TEDITOR& e) { e.POZ = 5; },
       [](rig::Rig& r) { r.key(K::Left); }, THIRTY, 4, 1, "DEFGHIJKLMNO", 17, 16},
      {"backspace with POZ 5 and CURS 3", THIRTY,
       [](edit::TEDITOR& e) {
         // POZ 5 and CURS 3 put the cursor on character 7, the G. Backspace removes character 6,
         // the F, and the cursor belongs on 6: the window moves back to POZ 4 while CURS stays 3.
         e.POZ = 5;
         e.CURS = 3;
       },
       [](rig::Rig& r) { r.key(K::Backspace); }, "ABCDEGHIJKLMNOPQRSTUVWXYZ1234", 4, 3,
       "DEGHIJKLMNOP", 17, 16},
      {"backspace at the first position", "255", nullptr,
       [](rig::Rig& r) { r.key(K::Right).key(K::Left).key(K::Backspace); }, "255", 1, 1, "", ' ',
       ' '},
      {"delete", "HELLO", nullptr, [](rig::Rig& r) { r.key(K::Right).key(K::Del); }, "HLLO", 1, 2,
       "", ' ', ' '},
      {"delete on the append position", "255", nullptr,
       [](rig::Rig& r) { r.key(K::End).key(K::Del); }, "255", 1, 4, "", ' ', ' '},
      {"left at the first position", "255", nullptr, [](rig::Rig& r) { r.key(K::Left); }, "255", 1,
       1, "255         ", ' ', ' '},
      {"typing past the window", "", nullptr, [](rig::Rig& r) { r.key("ABCDEFGHIJKLMN"); },
       "ABCDEFGHIJKLMN", 4, 12, "DEFGHIJKLMN ", 17, ' '},
      {"insert into a full text drops its last character", std::string(255, 'a'), nullptr,
       [](rig::Rig& r) { r.key(K::Right).key(K::Left).key("b"); }, "b" + std::string(254, 'a'), 1,
       2, "", ' ', 16},
      {"append to a full text is ignored", std::string(255, 'a'), nullptr,
       [](rig::Rig& r) { r.key(K::Ins).key(K::End).key("b"); }, std::string(255, 'a'), 245, 12, "",
       17, ' '},
      {"space is a character", "AB", nullptr, [](rig::Rig& r) { r.key(K::End).key(" C"); }, "AB C",
       1, 5, "", ' ', ' '},
      {"a short field of one cell", "XYZ", [](edit::TEDITOR& e) { e.LEN = 1; },
       [](rig::Rig& r) { r.key(K::Right).key(K::Right); }, "XYZ", 3, 1, "", 17, 16},
  };
  for (const Case& c : cases) {
    Session s;
    edit::TEDITOR e = make_field(c.text);
    if (c.setup) {
      c.setup(e);
      // Writing POZ or CURS does not count as a key. Without this line the field would still be
      // untouched, a state in which a typed character replaces the whole text.
      e.NOCHANGE = false;
      // Brings the screen in line with the fields just written.
      e.DRAW();
    }
    c.keys(s);
    // The loop has no exit of its own: run has to break it off, and the expectations below are
    // reached only after that.
    s.run([&] {
      for (;;) {
        akm::ANALIZKM();
        e.MENEDGER();
        // Comes after the editor, so that it sees only the keys that the editor did not take. The
        // single field is both first and last here.
        akm::MENEDGER(1, 1);
      }
    });
    EXPECT_EQ(e.LINE, c.line) << c.name;
    EXPECT_EQ(e.POZ, c.poz) << c.name;
    EXPECT_EQ(e.CURS, c.curs) << c.name;
    EXPECT_FALSE(e.NOCHANGE) << c.name;
    EXPECT_EQ(s.attr(10, 5), 0x1F) << c.name;  // touched: on the field's own background
    if (!c.shown.empty()) {
      EXPECT_EQ(s.text(10, 5, 12), c.shown) << c.name;
    }
    EXPECT_EQ(s.ch(9, 5), c.left_mark) << c.name;
    // Uses the field's own LEN, as the one-cell case has its right mark at column 11 and not at
    // 22.
    EXPECT_EQ(s.ch(10 + e.LEN, 5), c.right_mark) << c.name;
    EXPECT_EQ(s.cursor().column, 9 + c.curs - 1) << c.name;  // hardware cursor, 0-based
  }
}

// KPRESS still set after the editor's turn means that the key is left for the window. Taking a key
// and touching the text are separate matters: Ins is consumed, yet the text stays untouched.
TEST(Editor, KeysLeftForTheWindow) {
  struct Case {
    const char* name;
    Script key;
    bool consumed;
    bool untouched;
  } const cases[] = {
      {"enter", [](rig::Rig& r) { r.key(K::Enter); }, false, true},
      {"esc", [](rig::Rig& r) { r.key(K::Esc); }, false, true},
      {"tab", [](rig::Rig& r) { r.key(K::Tab); }, false, true},
      {"up", [](rig::Rig& r) { r.key(K::Up); }, false, true},
      {"f1", [](rig::Rig& r) { r.key(K::F1); }, false, true},
      {"alt+x", [](rig::Rig& r) { r.ext(45); }, false, true},
      {"a refused character", [](rig::Rig& r) { r.key("x"); }, false, true},
      {"ins", [](rig::Rig& r) { r.key(K::Ins); }, true, true},
      {"a character", [](rig::Rig& r) { r.key("y"); }, true, false},
  };
  for (const Case& c : cases) {
    Session s;
    // The field refuses x, so the two character cases differ only in whether the letter is
    // allowed.
    edit::TEDITOR e = make_field("255", 12, 1, 5, "x");
    c.key(s);
    bool kpress = false;
    s.run([&] {
      akm::ANALIZKM();
      e.MENEDGER();
      // Copied right after the editor's turn, before anything else can change the flag.
      kpress = akm::KPRESS;
    });
    EXPECT_EQ(kpress, !c.consumed) << c.name;
    EXPECT_EQ(e.NOCHANGE, c.untouched) << c.name;
    // The accepted y stands alone because it replaces the untouched 255.
    EXPECT_EQ(e.LINE, c.untouched ? "255" : "y") << c.name;
  }
}

// The expected POZ and CURS belong to the second field, on row 7. A click at column 15 gives CURS
// 15 - 10 + 1 = 6; one on the mark at column 22 moves the window to POZ 2 and leaves the cursor in
// cell 1.
TEST(Editor, InactiveFieldIgnoresKeysAndTakesTheFocusByMouse) {
  struct Case {
    const char* name;
    Script script;
    std::int16_t focus;
    int poz, curs;
  } const cases[] = {
      {"keys go to the active field only", [](rig::Rig& r) { r.key(K::End); }, 1, 1, 1},
      {"click on the right mark scrolls by one", [](rig::Rig& r) { r.click(22, 7); }, 2, 2, 1},
      {"click in the text places the cursor", [](rig::Rig& r) { r.click(15, 7); }, 2, 1, 6},
      {"holding the button does not repeat", [](rig::Rig& r) { r.press(22, 7).ticks(1).ticks(1); },
       2, 2, 1},
  };
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = 1;
    edit::TEDITOR first = make_field("255", 12, 1, 5);
    edit::TEDITOR second = make_field(THIRTY, 12, 2, 7);
    c.script(s);
    s.run([&] {
      for (;;) {
        akm::ANALIZKM();
        first.MENEDGER();
        second.MENEDGER();
        akm::MENEDGER(1, 2);
      }
    });
    EXPECT_EQ(akm::ACTIVNOMER, c.focus) << c.name;
    EXPECT_EQ(second.POZ, c.poz) << c.name;
    EXPECT_EQ(second.CURS, c.curs) << c.name;
    // A click that takes the focus also ends the untouched state, so the field is still untouched
    // exactly when the focus stayed with field 1.
    EXPECT_EQ(second.NOCHANGE, c.focus == 1) << c.name;
    if (c.focus == 2) {
      EXPECT_EQ(s.cursor().row, 6) << c.name;
      EXPECT_EQ(s.cursor().column, 9 + c.curs - 1) << c.name;
    }
  }
}

TEST(Editor, ClickBeyondAShortText) {
  Session s;
  akm::ACTIVNOMER = 1;
  edit::TEDITOR e = make_field("HELLO");
  // Column 20 is cell 11, far behind the five letters. The cursor stops at the append position 6,
  // so the character follows the O with no blanks between; as the click has touched the field, it
  // does not replace the text either.
  s.click(20, 5).key("!");
  s.run([&] {
    for (;;) {
      akm::ANALIZKM();
      e.MENEDGER();
    }
  });
  EXPECT_EQ(e.LINE, "HELLO!");
}

// ---- EDITLONGINT ------------------------------------------------------------------

TEST(EditLongInt, LeavingChecksTheValue) {
  struct Case {
    const char* name;
    Script typing;  // while the first field has the focus
    // Whether the focus may leave: the text must be a number and lie in 0 … 255.
    bool accepted;
    std::string line;
    // The value read from the text even when leaving is refused, as with 256; text that is no
    // number gives 0.
    std::int32_t value;
  } const cases[] = {
      {"255", [](rig::Rig& r) { r.key("255"); }, true, "255", 255},
      {"$FF", [](rig::Rig& r) { r.key("$FF"); }, true, "$FF", 255},
      {"$ff", [](rig::Rig& r) { r.key("$ff"); }, true, "$ff", 255},
      {"base 2", [](rig::Rig& r) { r.key("11111111/"); }, true, "255", 255},
      {"base 2 short", [](rig::Rig& r) { r.key("101/"); }, true, "5", 5},
      {"untouched", [](rig::Rig&) {}, true, "0", 0},
      {"256", [](rig::Rig& r) { r.key("256"); }, false, "256", 256},
      {"$100", [](rig::Rig& r) { r.key("$100"); }, false, "$100", 256},
      {"-1", [](rig::Rig& r) { r.key("-1"); }, false, "-1", -1},
      {"empty", [](rig::Rig& r) { r.key(K::Del); }, false, "", 0},
      {"25#", [](rig::Rig& r) { r.key("25#"); }, false, "25#", 0},
      {"FF", [](rig::Rig& r) { r.key("FF"); }, false, "FF", 0},
  };
  // With two fields Tab and Shift+Tab both lead from field 1 to field 2, the latter by wrapping
  // round, so one expected focus serves the three ways.
  const std::function<void(rig::Rig&)> leaves[] = {
      [](rig::Rig& r) { r.key(K::Tab); },
      [](rig::Rig& r) { r.key(K::ShiftTab); },
      [](rig::Rig& r) { r.click(12, 7); },
  };
  for (const Case& c : cases) {
    for (std::size_t l = 0; l < std::size(leaves); ++l) {
      Session s;
      akm::ACTIVNOMER = 1;
      edit::EDITLONGINT first = make_number(0, 5, 1);
      // Out of range, yet only leaving a field checks it.
      edit::EDITLONGINT second = make_number(300, 7, 2);
      c.typing(s);
      leaves[l](s);
      s.run([&] {
        for (;;) {
          akm::ANALIZKM();
          first.MENEDGER();
          second.MENEDGER();
          akm::MENEDGER(1, 2);
        }
      });
      EXPECT_EQ(akm::ACTIVNOMER, c.accepted ? 2 : 1) << c.name << " leave " << l;
      // One bell per refusal, even though the field gets its turn again in later passes.
      EXPECT_EQ(s.bells(), c.accepted ? 0 : 1) << c.name << " leave " << l;
      EXPECT_EQ(first.LINE, c.line) << c.name << " leave " << l;
      EXPECT_EQ(first.LONG, c.value) << c.name << " leave " << l;
      if (!c.accepted) {
        EXPECT_EQ(s.cursor().row, 4) << c.name << " leave " << l;  // the cursor back in the field
      }
    }
  }
}

TEST(EditLongInt, LeavingAnInvalidFieldAsksForARepaintPass) {
  struct Case {
    std::int32_t value;
    bool refused;
  } const cases[] = {{256, true}, {-1, true}, {255, false}, {0, false}};
  for (const Case& c : cases) {
    Session s;
    akm::ACTIVNOMER = 1;
    edit::EDITLONGINT e = make_number(c.value, 5, 1);
    // Leaving is noticed as a change from active to inactive, so the field needs one pass with the
    // focus first.
    e.MENEDGER();  // the field is seen active
    akm::ACTIVNOMER = 2;  // the window moved the focus on
    // Cleared here so that a flag found set below comes from the refused leave.
    akm::REPFLAG = false;
    e.MENEDGER();
    EXPECT_EQ(akm::ACTIVNOMER, c.refused ? 1 : 2) << c.value;
    EXPECT_EQ(akm::REPFLAG, c.refused) << c.value;
    EXPECT_EQ(s.bells(), c.refused ? 1 : 0) << c.value;
    EXPECT_EQ(e.LINE, windos::LST(c.value)) << c.value;
  }
}

// This set is wider than the grammar: # is taken as a key although no number with it can be read.
TEST(EditLongInt, RefusesCharactersOutsideTheNumberSet) {
  struct Case {
    const char* key;
    bool taken;
  } const cases[] = {{" ", false}, {"ж", false}, {"Z", false}, {"#", true}, {"f", true},
                     {"$", true},  {"/", true},  {"-", true}};
  for (const Case& c : cases) {
    Session s;
    edit::EDITLONGINT e = make_number(42, 5, 1);
    s.key(c.key);
    bool kpress = false;
    s.run([&] {
      akm::ANALIZKM();
      e.MENEDGER();
      kpress = akm::KPRESS;
    });
    // The field holds one CP866 byte per character, while the key names in this source are UTF-8.
    const std::string typed = cp866::from_utf8(c.key);
    // The slash is not kept as text. It turns the binary digits typed so far into a decimal value,
    // and with none typed on the untouched field the result is 0.
    EXPECT_EQ(e.LINE, !c.taken ? "42" : typed == "/" ? "0" : typed) << c.key;
    EXPECT_EQ(e.NOCHANGE, !c.taken) << c.key;
    EXPECT_EQ(kpress, !c.taken) << c.key;
  }
}

TEST(EditLongInt, BaseTwoEntryLeavesTheCursorAfterTheValue) {
  Session s;
  edit::EDITLONGINT e = make_number(0, 5, 1);
  int curs = 0, column = 0;
  // The check is a step of the script, so it sees the cursor while the loop is still running,
  // right after the slash has turned 101 into 5.
  s.key("101/").check([&](rig::Rig& r) {
    curs = e.CURS;
    column = r.cursor().column;
  });
  s.run([&] {
    for (;;) {
      akm::ANALIZKM();
      e.MENEDGER();
    }
  });
  EXPECT_EQ(e.LINE, "5");
  EXPECT_EQ(curs, 2);
  // Cell 2 of the field is screen column 11, which is 10 counted from 0.
  EXPECT_EQ(column, 10);
}

TEST(EditLongInt, ValueFollowsTheText) {
  Session s;
  edit::EDITLONGINT e(10, 5, 15, 1, 2, 14, 4, -12, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), 12, 1);
  EXPECT_EQ(e.LINE, "-12");
  EXPECT_EQ(e.MAXLEN, 100);
  EXPECT_EQ(e.LONG, 0);  // not read before the first pass
  // Starts with a value that the field never has here, so a check that did not run would show.
  std::int32_t after_first = 1;
  s.key("$A").check([&](rig::Rig&) { after_first = e.LONG; });
  // Two Backspaces empty the text $A before the next number is typed.
  s.key(K::Backspace).key(K::Backspace).key("$FFFFFFFF");
  s.run([&] {
    for (;;) {
      akm::ANALIZKM();
      e.MENEDGER();
    }
  });
  EXPECT_EQ(after_first, 10);
  EXPECT_EQ(e.LONG, -1);
}

}  // namespace
