// SPDX-License-Identifier: MIT
// The main loop: reset, stop/start, the strobe pulse, leaving the program and
// which tools leave the main frame redrawn.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fixtures.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace {

using rig::Key;

// Every test starts the program and passes the splash first.
testing_support::Session& past_splash(testing_support::Session& s) {
  // Session steps are queued here and played later, inside run(), so this key is pressed once the
  // program shows its splash. Returning the session lets a test chain its own steps straight on.
  s.key(Key::Enter);
  return s;
}

// The key, the menu item and the click must leave the same state behind, so one set of checks
// serves all three ways. Item n stands on row n + 3, which puts item 1 under the click at row 4
// and item 4 on row 7.
TEST(MainLoop, F2ActsLikeItemOneAndMovesTheHighlight) {
  struct Way {
    const char* name;
    std::function<void(rig::Rig&)> choose;
  };
  const std::vector<Way> ways = {
      {"F2", [](rig::Rig& r) { r.key(Key::F2); }},
      {"item 1", [](rig::Rig& r) { r.key(Key::Home).key(Key::Enter); }},
      {"mouse", [](rig::Rig& r) { r.click(66, 4); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    testing_support::Session s;
    // Four ticks bring one refresh, so there is a drawn panel and one sample to lose. Three Downs
    // take the highlight from item 1 to item 4; left on item 1, it could not show that the reset
    // moves it.
    past_splash(s).ticks(4).key(Key::Down).key(Key::Down).key(Key::Down).check([](rig::Rig& r) {
      EXPECT_EQ(monitor::A.TEK, 4);
      EXPECT_EQ(r.text(3, 22, 17), "Регистр состояния");
      EXPECT_EQ(monitor::STA[0].up.size(), 1u);
    });
    way.choose(s);
    // No tick has passed since the choice, so this sees what the reset itself did, before a
    // refresh can fill the panel or the traces again.
    s.check([](rig::Rig& r) {
      EXPECT_EQ(monitor::A.TEK, 1);
      EXPECT_EQ(r.attr(65, 4), 0x2F);  // highlight on item 1
      EXPECT_EQ(r.attr(65, 7), 0x30);
      for (const auto& t : monitor::STA) EXPECT_TRUE(t.up.empty() && t.down.empty());
      EXPECT_EQ(r.text(3, 22, 17), std::string(17, ' '));
      EXPECT_EQ(r.attr(30, 12), 0x1F);  // interior cleared white on blue
      EXPECT_EQ(r.text(65, 4, 13), " Сброс    F2 ");  // the menu is drawn again
      EXPECT_EQ(r.text(1, 25, 36), " F2 | Очистить экран \"осцилографа\"  ");  // item 1's help line
    });
    // Captions and panel come back at different times: the captions need just another pass of the
    // loop, the panel a refresh, which is still four ticks away.
    s.report().check([](rig::Rig& r) {
      EXPECT_EQ(r.text(3, 2, 5), "Error");                  // captions on the next pass
      EXPECT_EQ(r.text(3, 22, 17), std::string(17, ' '));  // panel at the next refresh
    });
    // A size of 1 rather than 2 shows that sampling began again from an empty trace.
    s.ticks(4).check([](rig::Rig& r) {
      EXPECT_EQ(r.text(3, 22, 17), "Регистр состояния");
      EXPECT_EQ(monitor::STA[0].up.size(), 1u);
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

// Esc in the main window asks nothing, unlike item 11 and the close mark. The row and attribute
// are read after run() returns, so they show the screen the program leaves behind: blank, in 0Fh.
TEST(MainLoop, EscEndsAtOnce) {
  testing_support::Session s;
  past_splash(s).key(Key::Esc);
  const rig::Result r = s.run(monitor::velkora);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.row(1), std::string(80, ' '));
  EXPECT_EQ(s.attr(1, 1), 0x0F);
}

// "Yes" is the prompt's first choice, so Enter alone confirms, while Right then Enter, or Esc,
// refuses. The confirming Enter has to come last because it ends the program.
TEST(MainLoop, ExitItemAndCloseMarkAsk) {
  testing_support::Session s;
  const auto asked = [](rig::Rig& r) { EXPECT_EQ(r.text(31, 10, 5), "ВЫХОД"); };
  // The main window's title is checked as well, since a missing prompt alone would not show that
  // the next key reaches the menu.
  const auto not_asked = [](rig::Rig& r) {
    EXPECT_NE(r.text(31, 10, 5), "ВЫХОД");
    EXPECT_EQ(r.text(36, 1, 11), " Порт LPT1 ");
  };
  past_splash(s)
      .key("в")  // item 11 by its hot key
      .check(asked)
      .key(Key::Right)
      .key(Key::Enter)  // "no"
      .check(not_asked)
      .key(Key::End)
      .key(Key::Enter)  // item 11 by Enter
      .check(asked)
      .key(Key::Esc)
      .check(not_asked)
      .click(4, 1)  // the close mark
      .check(asked)
      .key(Key::Enter);  // "yes"
  const rig::Result r = s.run(monitor::velkora);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(MainLoop, StopTwiceRunsAgainWithoutHotKey) {
  testing_support::Session s;
  // Filled in by a check during run() and read by later checks, hence the capture by reference;
  // while the script is being built it is still 0.
  std::size_t frozen_at = 0;
  past_splash(s)
      .ticks(4)
      .key("с")
      .check([&](rig::Rig& r) {
        EXPECT_FALSE(monitor::WORK);
        EXPECT_EQ(r.text(65, 5, 13), " Пуск        ");
        EXPECT_EQ(r.text(1, 25, 38), " Запустить остановленный \"осцилограф\" ");
        frozen_at = monitor::STA[0].up.size();
      })
      .ticks(20)
      .check([&](rig::Rig& r) {
        // Twenty ticks would be five refreshes at the usual four ticks each, yet the trace must
        // not grow.
        EXPECT_EQ(monitor::STA[0].up.size(), frozen_at);
        EXPECT_EQ(r.text(3, 2, 5), "Error");  // captions still drawn while frozen
      })
      .key("с")  // the new caption has no hot key
      .check([](rig::Rig&) { EXPECT_FALSE(monitor::WORK); })
      .key(Key::Enter)  // item 2 is current
      .check([](rig::Rig& r) {
        EXPECT_TRUE(monitor::WORK);
        EXPECT_EQ(r.text(65, 5, 13), " Стоп        ");
        EXPECT_EQ(r.attr(66, 5), 0x2F);  // no hot-key letter any more
      })
      .ticks(4)
      .check([&](rig::Rig&) { EXPECT_EQ(monitor::STA[0].up.size(), frozen_at + 1); });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// With the refresh stopped, the three samples can come from the strobe item alone: one before the
// pulse, one during it and one after.
TEST(MainLoop, StrobeWhileFrozenAddsThreeSamples) {
  testing_support::Session s;
  std::size_t before = 0;
  past_splash(s)
      .ticks(4)
      .key("с")
      .check([&](rig::Rig&) { before = monitor::STA[5].up.size(); })
      .key("т")
      .check([&](rig::Rig& r) {
        const monitor::Trace& strobe = monitor::STA[5];
        // A trace holds one CP866 byte a sample, so its size counts samples and substr(before)
        // cuts off the older ones. The cut has to come before to_utf8, where a line character
        // takes three bytes.
        ASSERT_EQ(strobe.up.size(), before + 3);
        // A pulse one sample wide is drawn as the edge into it, then as plain line on the old
        // level: low, rise, low again, with no falling edge.
        EXPECT_EQ(cp866::to_utf8(strobe.up.substr(before)), " ┌ ");
        EXPECT_EQ(cp866::to_utf8(strobe.down.substr(before)), "─┘─");
        EXPECT_EQ(monitor::BB, 0x0C);
        EXPECT_EQ(lpt::GET_LPT_UPR(lpt::PORT_ADRES), 0x0C);  // other bits as they were
        EXPECT_EQ(r.text(3, 23, 33), "Регистр управления     = 00001100");
        EXPECT_EQ(r.printer().received().size(), 1u);  // the printer latched one byte
        // The printer answers with BUSY 10 µs after the strobe: later than the
        // third sample, three register reads after STROBE dropped.
        const monitor::Trace& busy = monitor::STA[4];
        EXPECT_EQ(cp866::to_utf8(busy.up.substr(before)), "───");
        EXPECT_EQ(cp866::to_utf8(busy.down.substr(before)), "   ");
        EXPECT_EQ(r.text(3, 22, 45), "Регистр состояния      = 11011111 (223=DFh)  ");
      });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// In the simulation a strobe shows the printer's answer in the live trace: BUSY
// at the first refresh after the strobe, then the ACK pulse (ASC) at the next.
TEST(MainLoop, StrobeShowsBusyThenAcknowledgeInTheTrace) {
  testing_support::Session s;
  std::size_t before = 0;
  past_splash(s)
      .ticks(4)
      .check([&](rig::Rig&) { before = monitor::STA[4].up.size(); })
      .key("т")
      .ticks(4)
      .ticks(4)
      .ticks(4)
      .check([&](rig::Rig& r) {
        const monitor::Trace& busy = monitor::STA[4];
        const monitor::Trace& ack = monitor::STA[3];
        // The strobe itself adds three samples and the three refreshes one each, 3 + 3 = 6. BUSY
        // drops in the fourth and ACK in the fifth; by the sixth both are back.
        ASSERT_EQ(busy.up.size(), before + 6);
        EXPECT_EQ(cp866::to_utf8(busy.up.substr(before)), "───┐──");
        EXPECT_EQ(cp866::to_utf8(busy.down.substr(before)), "   └  ");
        EXPECT_EQ(cp866::to_utf8(ack.up.substr(before)), "────┐─");
        EXPECT_EQ(cp866::to_utf8(ack.down.substr(before)), "    └ ");
        EXPECT_EQ(r.text(3, 22, 45), "Регистр состояния      = 11011111 (223=DFh)  ");
      });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(MainLoop, HelpOpensTopicZero) {
  const std::vector<std::pair<const char*, std::function<void(rig::Rig&)>>> ways = {
      {"F1", [](rig::Rig& r) { r.key(Key::F1); }},
      {"item 10", [](rig::Rig& r) { r.key("п"); }},
      {"mouse", [](rig::Rig& r) { r.click(66, 13); }},
  };
  for (const auto& [name, open] : ways) {
    SCOPED_TRACE(name);
    testing_support::Session s;
    // Written at once, before run() starts the program, so the file is there when help opens.
    // Three topics make a wrong topic number visible.
    monitor_test::write_help_file(s.dir() + "/velkora.hlp", {"Тема 0", "Тема 1", "Тема 2"});
    // Without this flag the test would pass even if the check inside the help window never ran.
    bool shown = false;
    past_splash(s);
    open(s);
    s.check([&](rig::Rig& r) {
       shown = true;
       EXPECT_EQ(r.text(4, 2, 6), "Тема 0");
       EXPECT_EQ(r.text(4, 4, 6), "text 0");
     })
        .key(Key::Esc)
        .check([](rig::Rig& r) { EXPECT_EQ(r.text(36, 1, 11), " Порт LPT1 "); });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
    EXPECT_TRUE(shown);
  }
}

TEST(MainLoop, TheNewDelayPacesTheRefresh) {
  struct Case {
    std::function<void(rig::Rig&)> settings;  // keys in the settings window
    int period;                               // ticks between refreshes afterwards
  };
  // The delay starts at 4 ticks and an arrow changes it by one: Left gives 3, two Rights give 6.
  // Enter accepts the change and Esc drops it.
  const std::vector<Case> cases = {
      {[](rig::Rig& r) { r.key(Key::Left).key(Key::Enter); }, 3},
      {[](rig::Rig& r) { r.key(Key::Right).key(Key::Right).key(Key::Enter); }, 6},
      {[](rig::Rig& r) { r.key(Key::Left).key(Key::Esc); }, 4},  // Esc keeps ZD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    testing_support::Session s;
    past_splash(s).key("н");
    c.settings(s);
    // The idle poll sleeps until the tick of the next refresh, and no longer.
    const auto sleeps_to_refresh = [](rig::Rig& r) {
      EXPECT_EQ(r.last_deadline(), platform::tick_micros(std::uint64_t(monitor::T) + monitor::ZD + 1));
    };
    // No tick has passed yet, so the trace starts empty. With a period of 3, two ticks must add
    // nothing and the third one sample; the second round shows that the period repeats.
    for (std::size_t sample = 1; sample <= 2; ++sample) {
      // The check runs after this loop has ended, so it must hold its own copy of sample.
      s.ticks(c.period - 1).check([sample, sleeps_to_refresh](rig::Rig& r) {
        EXPECT_EQ(monitor::STA[0].up.size(), sample - 1);
        sleeps_to_refresh(r);
      });
      s.ticks(1).check([sample, sleeps_to_refresh](rig::Rig& r) {
        EXPECT_EQ(monitor::STA[0].up.size(), sample);
        sleeps_to_refresh(r);
      });
    }
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

// An X is put over the left frame line at column 1, row 12. A tool that has the frame redrawn
// turns it back into ║; after the others the X must survive, which also catches a needless redraw.
TEST(MainLoop, FrameIsRedrawnOnlyAfterEditorOscilloscopeAndInfo) {
  struct Tool {
    const char* name;
    std::function<void(rig::Rig&)> run;
    bool redrawn;
  };
  // The oscilloscope gets F10 because Esc does not close it. Items 4, 6 and 7 get no closing key
  // and are checked as their own key leaves the screen.
  const std::vector<Tool> tools = {
      {"item 3", [](rig::Rig& r) { r.key("е").key(Key::Esc); }, true},
      {"F3", [](rig::Rig& r) { r.key(Key::F3).key(Key::Esc); }, true},
      {"item 5", [](rig::Rig& r) { r.key("а").key(Key::F10); }, true},
      {"F4", [](rig::Rig& r) { r.key(Key::F4).key(Key::F10); }, true},
      {"item 9", [](rig::Rig& r) { r.key("и").key(Key::Enter); }, true},
      {"item 6", [](rig::Rig& r) { r.key("у"); }, false},
      {"item 7", [](rig::Rig& r) { r.key("i"); }, false},
      {"item 8", [](rig::Rig& r) { r.key("н").key(Key::Esc); }, false},
      {"item 10", [](rig::Rig& r) { r.key("п").key(Key::Esc); }, false},
      {"F1", [](rig::Rig& r) { r.key(Key::F1).key(Key::Esc); }, false},
      {"item 4", [](rig::Rig& r) { r.key("т"); }, false},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    testing_support::Session s;
    past_splash(s).ticks(1).check([](rig::Rig&) {
      windos::PUTCHAR(1, 12, 'X', windos::COORD::A);
    });
    tool.run(s);
    s.check([&](rig::Rig& r) {
      EXPECT_EQ(r.text(1, 12, 1), tool.redrawn ? "║" : "X");
      EXPECT_EQ(r.text(36, 1, 11), " Порт LPT1 ");
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

}  // namespace
