// SPDX-License-Identifier: MIT
// The register editor: what it writes to the port, and when it writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace {

using monitor_test::Writes;
using rig::Key;

// Runs the editor on LPT2 (the loopback plug: data 00h, status F7h, control 0Ch).
// Returns whether EDT returned.
bool run_editor(testing_support::Session& s) { return monitor_test::run_tool(s, 2, monitor::EDT); }

const Writes AS_READ{{0, 0x00}, {1, 0xF7}, {2, 0x0C}};

// The writes of one editor run on LPT2: the script, the check at the point it
// ran to, then the keys after it; the editor must have returned.
Writes edited(const std::function<void(rig::Rig&)>& script, const std::function<void(rig::Rig&)>& then,
              const std::function<void(rig::Rig&)>& after = [](rig::Rig&) {}) {
  testing_support::Session s;
  Writes log;
  monitor_test::record_writes(2, log);
  script(s);
  s.check(then);
  after(s);
  EXPECT_TRUE(run_editor(s));
  EXPECT_EQ(s.text(12, 10, 4), "░░░░");  // the screen beneath is back
  return log;
}

TEST(Editor, WritesAllThreeInOrderOrNothing) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    Writes written;
  };
  const std::vector<Case> cases = {
      {"Enter at once", [](rig::Rig& r) { r.key(Key::Enter); }, AS_READ},
      {"close mark", [](rig::Rig& r) { r.click(13, 8); }, AS_READ},
      {"Записать clicked", [](rig::Rig& r) { r.click(58, 10); }, AS_READ},
      {"Esc", [](rig::Rig& r) { r.key("5").key(Key::Esc); }, {}},
      {"Выход clicked", [](rig::Rig& r) { r.key("5").click(58, 12); }, {}},
      {"Enter on Выход", [](rig::Rig& r) { r.key(Key::Tab).key(Key::Tab).key(Key::Tab).key(Key::Tab).key(Key::Enter); }, {}},
      {"Enter on Записать", [](rig::Rig& r) { r.key(Key::ShiftTab).key(Key::ShiftTab).key(Key::ShiftTab).key(Key::Enter); }, AS_READ},
      {"з inside an editor", [](rig::Rig& r) { r.key("7з"); }, {{0, 7}, {1, 0xF7}, {2, 0x0C}}},
      {"З inside an editor", [](rig::Rig& r) { r.key(Key::Down).key("$A5З"); }, {{0, 0}, {1, 0xA5}, {2, 0x0C}}},
      {"в inside an editor", [](rig::Rig& r) { r.key("7в"); }, {}},
      // On a Latin layout d is the key of в: a focused editor takes it as text
      // (a hex digit), a focused button lets it press Выход; p is the key of з.
      {"d inside an editor is text", [](rig::Rig& r) { r.key("$d").key(Key::Enter); }, {{0, 0x0D}, {1, 0xF7}, {2, 0x0C}}},
      {"d on a focused button", [](rig::Rig& r) { r.key("5").key(Key::Tab).key(Key::Tab).key(Key::Tab).key("d"); }, {}},
      {"p on a focused button", [](rig::Rig& r) { r.key(Key::ShiftTab).key("p"); }, AS_READ},
      {"every editor changed", [](rig::Rig& r) { r.key("1").key(Key::Tab).key("2").key(Key::Tab).key("101/").key(Key::Enter); },
       {{0, 1}, {1, 2}, {2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edited(c.script, [](rig::Rig&) { ADD_FAILURE() << "the editor did not close"; }), c.written);
    EXPECT_FALSE(akm::MPRESS || akm::KPRESS || akm::MESSAGE != 0);
  }
}

// Every way of writing 55h writes it.
TEST(Editor, ReadsEveryNumberFormAsTyped) {
  for (const char* typed : {"0x55", "0X55", "55h", "55H", "$55", "01010101/", "85"}) {
    SCOPED_TRACE(typed);
    const auto nothing_left = [](rig::Rig&) { ADD_FAILURE() << "the editor did not close"; };
    EXPECT_EQ(edited([&](rig::Rig& r) { r.key(typed).key(Key::Enter); }, nothing_left),
              (Writes{{0, 0x55}, AS_READ[1], AS_READ[2]}));
  }
}

// In English the buttons' hot keys are Latin letters (~Write, E~xit, ~Help):
// the focused field still takes x and h as part of the number.
TEST(Editor, InEnglishTheFieldsTakeTheLettersOfANumber) {
  auto english = monitor_test::built_english();
  if (!english) GTEST_SKIP() << "the English catalogue is not built or does not load";
  const catalogue::Pin pinned(std::move(*english));
  const auto nothing_left = [](rig::Rig&) { ADD_FAILURE() << "the editor did not close"; };
  for (const char* typed : {"0x55", "55h", "0X55", "55H"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(edited([&](rig::Rig& r) { r.key(typed).key(Key::Enter); }, nothing_left),
              (Writes{{0, 0x55}, AS_READ[1], AS_READ[2]}));
  }
  // On a focused button the letters are hot keys again: x leaves without writing.
  EXPECT_EQ(edited([](rig::Rig& r) { r.key("5").key(Key::Tab).key(Key::Tab).key(Key::Tab).key("x"); }, nothing_left),
            Writes{});
}

// A field without a number in 0 … 255 keeps the window open on every way of
// writing: one beep per refusal, the focus on the bad field, nothing written;
// Esc then leaves without writing.
TEST(Editor, RefusesToWriteWhatIsNoRegisterValue) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> script;
    int field;  // the focus after the refusal
    int bells = 1;
  };
  const std::vector<Case> cases = {
      {"300 and Enter", [](rig::Rig& r) { r.key("9").key(Key::Down).key("300").key(Key::Enter); }, 2},
      {"0AA (decimal) and Enter", [](rig::Rig& r) { r.key(Key::Down).key(Key::Down).key("0AA").key(Key::Enter); }, 3},
      {"$ and the close mark", [](rig::Rig& r) { r.key(Key::Down).key(Key::Down).key("$").click(13, 8); }, 3},
      {"-1 and Записать clicked", [](rig::Rig& r) { r.key("-1").click(58, 10); }, 1},
      {"0x100 and з", [](rig::Rig& r) { r.key(Key::Down).key("0x100з"); }, 2},
      {"256, Tab (refused), then Enter", [](rig::Rig& r) { r.key("256").key(Key::Tab).key(Key::Enter); }, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto still_open = [&](rig::Rig& r) {
      EXPECT_EQ(r.bells(), c.bells);
      EXPECT_EQ(r.text(29, 8, 23), " Редактируем порт LPT2 ");
      EXPECT_EQ(akm::ACTIVNOMER, c.field);
      EXPECT_EQ(r.cursor().row, 7 + 2 * c.field);
    };
    EXPECT_EQ(edited(c.script, still_open, [](rig::Rig& r) { r.key(Key::Esc); }), Writes{});
  }
}

TEST(Editor, WindowLayoutAndReadValues) {
  testing_support::Session s;
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(29, 8, 23), " Редактируем порт LPT2 ");
     EXPECT_EQ(r.attr(29, 8), 0x3F);
     EXPECT_EQ(r.text(12, 10, 11), "Линии порта");
     EXPECT_EQ(r.attr(12, 10), 0x30);
     EXPECT_EQ(r.text(12, 12, 17), "Регистр состояния");
     EXPECT_EQ(r.text(12, 14, 18), "Регистр управления");
     EXPECT_EQ(r.text(32, 10, 12), "0           ");
     EXPECT_EQ(r.text(32, 12, 12), "247         ");
     EXPECT_EQ(r.text(32, 14, 12), "12          ");
     EXPECT_EQ(r.text(55, 10, 12), "  Записать  ");
     EXPECT_EQ(r.text(55, 12, 12), "   Выход    ");
     EXPECT_EQ(r.text(55, 14, 12), "   Помощь   ");
     EXPECT_EQ(r.attr(57, 10), 0x2E);  // the hot-key letter
     EXPECT_EQ(r.cursor().column, 31);  // the focus in the data editor
     EXPECT_EQ(r.cursor().row, 9);
     EXPECT_EQ(r.attr(71, 9), 0x07);  // the shadow
   })
      .key(Key::Esc);
  EXPECT_TRUE(run_editor(s));
}

TEST(Editor, HelpKeepsTheWindowAndItsValues) {
  struct Way {
    const char* name;
    std::function<void(rig::Rig&)> open_help;
  };
  const std::vector<Way> ways = {
      {"F1", [](rig::Rig& r) { r.key(Key::F1); }},
      {"п inside an editor", [](rig::Rig& r) { r.key("п"); }},
      {"Помощь clicked", [](rig::Rig& r) { r.click(58, 14); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    testing_support::Session s;
    monitor_test::write_help_file(s.dir() + "/velkora.hlp", {"Тема 0", "Тема 1", "Тема 2", "Тема 3"});
    help::SETHELPFILE("velkora.hlp"_cp);
    Writes log;
    monitor_test::record_writes(2, log);
    s.key("42");
    way.open_help(s);
    s.check([](rig::Rig& r) { EXPECT_EQ(r.text(4, 2, 6), "Тема 2"); })
        .key(Key::Esc)
        .check([](rig::Rig& r) {
          EXPECT_EQ(r.text(29, 8, 23), " Редактируем порт LPT2 ");
          EXPECT_EQ(r.text(32, 10, 12), "42          ");
          EXPECT_EQ(r.text(55, 10, 12), "  Записать  ");
        })
        .key(Key::Enter);
    EXPECT_TRUE(run_editor(s));
    EXPECT_EQ(log, (Writes{{0, 42}, {1, 0xF7}, {2, 0x0C}}));
  }
}

}  // namespace
