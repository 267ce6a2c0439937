// SPDX-License-Identifier: MIT
// The pins window in the rig: what each pin shows for a table of register
// values, the toggles of every output pin with the bytes they write, the
// refused inputs, a pattern over simulated ticks, the data direction, the
// self-test's verdict, and the wake-ups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "fixtures.hpp"
#include "host/cell_style.hpp"
#include "support/run_program.hpp"
#include "monitor/velkora.hpp"
#include "support/session.hpp"

namespace {

using monitor_test::Writes;
using rig::Key;

constexpr int LEFT_X = 4, RIGHT_X = 44, FIRST_ROW = 4, CELL = 31;

int column_of(int n) { return n <= 13 ? LEFT_X : RIGHT_X; }
int row_of(int n) { return FIRST_ROW + (n <= 13 ? n - 1 : n - 14); }
// The cell of pin n as the window shows it.
std::string cell(rig::Rig& r, int n) { return r.text(column_of(n), row_of(n), CELL); }

// An adapter whose status the test sets; data and control read back.
class SetStatus : public platform::SimAdapter {
 public:
  std::string name() const override { return "set-status"; }
  std::uint8_t value = 0xDF;

 protected:
  std::uint8_t status(std::uint64_t) override { return value; }
};

// Opens the pins window from the main window on LPT1 (the splash first).
void open_window(rig::Rig& r) { r.key(Key::Enter).key(Key::F5); }

TEST(PinsWindow, EachPinShowsItsNumberNameDirectionInversionAndLevel) {
  struct Case {
    std::uint8_t data, status, control;
    const char* levels;  // pins 1 … 17
  };
  const std::vector<Case> cases{
      {0x00, 0xDF, 0x0C, "10000000010011110"},
      {0xA5, 0x7F, 0x00, "11010010111111101"},
      {0x01, 0x87, 0x0F, "01000000000000010"},
      {0xFF, 0x00, 0x03, "01111111101000001"},
  };
  const char* const NAMES[] = {"nSTROBE", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                               "nACK", "BUSY", "PE", "SLCT", "nAUTOFD", "nERROR", "nINIT", "nSELIN"};
  const char* const DIRECTIONS[] = {"вых", "вых", "вых", "вых", "вых", "вых", "вых", "вых", "вых",
                                    "вх", "вх", "вх", "вх", "вых", "вх", "вых", "вых"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    testing_support::Session s;
    auto adapter = std::make_unique<SetStatus>();
    adapter->value = c.status;
    platform::swap_adapter(1, std::move(adapter));
    platform::PORT_OUT(0x378, c.data);
    platform::PORT_OUT(0x37A, c.control);
    open_window(s);
    s.check([&](rig::Rig& r) {
      for (int n = 1; n <= 17; ++n) {
        const std::string text = cell(r, n);
        EXPECT_EQ(std::stoi(text.substr(1, 2)), n) << text;
        EXPECT_EQ(text.substr(4, std::string(NAMES[n - 1]).size()), NAMES[n - 1]) << text;
        EXPECT_EQ(r.text(column_of(n) + 12, row_of(n), monitor_test::length(DIRECTIONS[n - 1]) + 1),
                  std::string(DIRECTIONS[n - 1]) + " ")
            << text;
        const bool inverted = n == 1 || n == 11 || n == 14 || n == 17;
        EXPECT_EQ(r.text(column_of(n) + 19, row_of(n), 3), inverted ? "инв" : "   ") << text;
        EXPECT_EQ(r.text(column_of(n) + 24, row_of(n), 1), std::string(1, c.levels[n - 1])) << text;
        // A high level is bright, a low one is not (bold and plain without colours).
        EXPECT_EQ((r.attr(column_of(n) + 24, row_of(n)) & 0x08) != 0, c.levels[n - 1] == '1') << text;
      }
      for (int n = 18; n <= 25; ++n) EXPECT_EQ(r.text(column_of(n), row_of(n), 15), " " + std::to_string(n) + " GND     общ") << n;
    });
    s.key(Key::Esc);
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

// The keys that move the selection from D0 (where it starts) to pin n.
void go_to(rig::Rig& r, int n) {
  for (int k = 2; k != n; k = k % 25 + 1) r.key(Key::Tab);
}

TEST(PinsWindow, SpaceEnterOrAClickTogglesEveryOutputPin) {
  struct Case {
    int pin;
    Writes written;  // from data 00h, control 0Ch
  };
  std::vector<Case> cases{
      {1, {{2, 0x0D}}}, {14, {{2, 0x0E}}}, {16, {{2, 0x08}}}, {17, {{2, 0x04}}},
  };
  for (int d = 0; d < 8; ++d) cases.push_back({2 + d, {{0, static_cast<std::uint8_t>(1 << d)}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    for (int way = 0; way < 3; ++way) {
      testing_support::Session s;
      Writes log;
      open_window(s);
      s.check([&](rig::Rig&) { monitor_test::record_writes(1, log); });
      go_to(s, c.pin);
      if (way == 0) s.key(" ");
      if (way == 1) s.key(Key::Enter);
      if (way == 2) s.click(column_of(c.pin) + 5, row_of(c.pin));
      s.check([&](rig::Rig& r) {
        EXPECT_EQ(log, c.written) << way;
        EXPECT_EQ(r.text(column_of(c.pin) + 24, row_of(c.pin), 1), c.pin == 1 || c.pin == 14 || c.pin == 16 ? "0" : "1") << way;
        EXPECT_EQ(r.bells(), 0);
      });
      // Again: back to where it was.
      s.key(" ").check([&](rig::Rig&) {
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].second, c.pin >= 2 && c.pin <= 9 ? 0x00 : 0x0C);
      });
      s.key(Key::Esc);
      EXPECT_FALSE(s.run(monitor::velkora).exited);
    }
  }
}

TEST(PinsWindow, InputsGroundAndDataReadingInAreRefusedWithABeepAndAReason) {
  struct Case {
    int pin;
    bool data_in;
    const char* reason;
  };
  const std::vector<Case> cases{
      {10, false, " nACK (конт. 10) - вход: его уровень задает устройство"},
      {11, false, " BUSY (конт. 11) - вход: его уровень задает устройство"},
      {15, false, " nERROR (конт. 15) - вход: его уровень задает устройство"},
      {20, false, " Контакт 20 - общий провод"},
      {5, true, " D3 (конт. 5): линии данных работают на вход (F6 - на выход)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    testing_support::Session s;
    Writes log;
    open_window(s);
    if (c.data_in) s.key(Key::F6);
    s.check([&](rig::Rig&) { monitor_test::record_writes(1, log); });
    go_to(s, c.pin);
    s.key(" ").check([&](rig::Rig& r) {
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(r.bells(), 1);
      EXPECT_EQ(r.text(1, 25, monitor_test::length(c.reason)), c.reason);
    });
    // The next key brings the window's help line back.
    s.key(Key::Tab).check([](rig::Rig& r) { EXPECT_EQ(r.text(1, 25, 10), " F1 Помощь"); });
    s.key(Key::Esc);
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

TEST(PinsWindow, ThePatternStepsOnTheClockAndStopsWithTheWindow) {
  testing_support::Session s;
  Writes log;
  open_window(s);
  s.check([&](rig::Rig&) { monitor_test::record_writes(1, log); });
  s.key(Key::F2);  // a walking one at 10 Hz: a step every 100 ms, about two ticks
  for (int i = 0; i < 20; ++i) s.ticks(1);
  s.check([&](rig::Rig& r) {
    ASSERT_GE(log.size(), 9u);
    const Writes first(log.begin(), log.begin() + 9);
    EXPECT_EQ(first, (Writes{{0, 0x01}, {0, 0x02}, {0, 0x04}, {0, 0x08}, {0, 0x10}, {0, 0x20}, {0, 0x40},
                             {0, 0x80}, {0, 0x01}}));
    // The rig wakes the window at its ticks only: the steps come a little late.
    EXPECT_NE(r.text(3, 18, 71).find("бегущая 1 на D0-D7, задано 10 Гц, получено 9."), std::string::npos)
        << r.text(3, 18, 71);
  });
  // F2 again stops it; the lines keep the last step.
  auto last = std::make_shared<std::size_t>(0);
  s.key(Key::F2).check([&, last](rig::Rig& r) {
    *last = log.size();
    EXPECT_EQ(r.text(3, 18, 12), " Шаблон: нет");
  });
  for (int i = 0; i < 10; ++i) s.ticks(1);
  s.check([&, last](rig::Rig&) { EXPECT_EQ(log.size(), *last); });
  // A square wave on nSTROBE at 1 Hz, then the window closes: it stops there.
  for (int k = 0; k < 24; ++k) s.key(Key::Tab);  // D0 to nSTROBE
  s.key(Key::F5).key("-").key("-").key("-");  // 10 Hz → 5, 2, 1 Hz
  for (int i = 0; i < 40; ++i) s.ticks(1);
  s.key(Key::Esc);
  auto closed = std::make_shared<std::size_t>(0);
  s.check([&, closed](rig::Rig&) { *closed = log.size(); });
  for (int i = 0; i < 40; ++i) s.ticks(1);
  s.check([&, closed, last](rig::Rig&) {
    EXPECT_EQ(log.size(), *closed);
    // Only nSTROBE's bit changed, once per half period.
    for (std::size_t k = *last; k < log.size(); ++k) {
      EXPECT_EQ(log[k].first, 2);
      EXPECT_EQ(log[k].second & ~1, 0x0C);
    }
    EXPECT_GE(log.size() - *last, 4u);
  });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(PinsWindow, TheDataDirectionIsShownAndSwitched) {
  testing_support::Session s;
  Writes log;
  platform::PORT_OUT(0x378, 0x5A);
  open_window(s);
  s.check([&](rig::Rig&) { monitor_test::record_writes(1, log); });
  s.key(Key::F6).check([&](rig::Rig& r) {
    EXPECT_EQ(log, (Writes{{2, 0x2C}}));
    EXPECT_EQ(r.text(3, 17, 14), " Данные: вход,");
    // Nothing drives the data lines: they read high, as in/out pins.
    for (int n = 2; n <= 9; ++n) EXPECT_EQ(r.text(column_of(n) + 12, row_of(n), 13), "вх/вых      1");
  });
  s.key("н").check([&](rig::Rig& r) {  // the button's letter switches back
    EXPECT_EQ(log, (Writes{{2, 0x2C}, {2, 0x0C}}));
    EXPECT_EQ(r.text(3, 17, 14), " Данные: выход");
    EXPECT_EQ(r.text(column_of(3) + 24, row_of(3), 1), "1");  // D1 of 5Ah
  });
  s.key(Key::Esc);
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(PinsWindow, TheSelftestShowsItsVerdictAndEachLine) {
  struct Case {
    const char* adapter;
    std::string verdict;
    const char* slct;  // the test column of pin 13
  };
  const std::vector<Case> cases{
      {"sim-loopback", " Заглушка: все 9 линий исправны", "ок"},
      {"sim-unplugged", " Заглушки нет: входы не следуют за выходами, порт отвечает как порт без устройства", "=1"},
      {"sim-printer", " Заглушки нет: входы не следуют за выходами, порт отвечает как принтер", "=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    platform::Config config = platform::default_config();
    config.lpt[0] = *platform::parse_adapter(c.adapter);
    testing_support::Session s(config);
    open_window(s);
    s.key(Key::F7).check([&](rig::Rig& r) {
      // Two rows of the window, joined at the blank where they break.
      std::string shown = r.text(3, 19, 75);
      shown = shown.substr(0, shown.find_last_not_of(' ') + 1) + r.text(3, 20, 75);
      EXPECT_EQ(shown.substr(0, c.verdict.size()), c.verdict);
      EXPECT_EQ(r.text(column_of(13) + 26, row_of(13), 2), c.slct);
      EXPECT_EQ(r.text(column_of(2) + 26, row_of(2), 2), "  ");  // D0 is not one of the nine
    });
    s.key(Key::Esc);
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

TEST(PinsWindow, F1AndTheHelpButtonOpenItsTopic) {
  for (const char* way : {"F1", "п"}) {
    SCOPED_TRACE(way);
    testing_support::Session s;
    std::vector<std::string> titles;
    for (int k = 0; k < 10; ++k) titles.push_back("Тема " + std::to_string(k));
    monitor_test::write_help_file(s.dir() + "/velkora.hlp", titles);
    open_window(s);
    if (std::string(way) == "F1") s.key(Key::F1);
    else s.key(way);
    s.check([](rig::Rig& r) { EXPECT_EQ(r.text(4, 2, 6), "Тема 9"); })
        .key(Key::Esc)
        .check([](rig::Rig& r) {
          EXPECT_NE(r.row(2).find("Выводы разъема LPT1"), std::string::npos);
          EXPECT_EQ(r.text(1, 25, 10), " F1 Помощь");
        });
    s.key(Key::Esc).check([](rig::Rig& r) { EXPECT_EQ(r.row(2).find("Выводы"), std::string::npos); });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

// A device that fails while the window is open reads FFh: the levels show
// it, and row 25 says why.
TEST(PinsWindow, AFailedDeviceIsNamedOnRow25) {
  class Failing : public SetStatus {
   public:
    bool failed() const override { return gone; }
    std::uint8_t read(int reg, std::uint64_t now) override { return gone ? 0xFF : SetStatus::read(reg, now); }
    bool gone = false;
  };
  testing_support::Session s;
  auto adapter = std::make_unique<Failing>();
  Failing* device = adapter.get();
  platform::swap_adapter(1, std::move(adapter));
  open_window(s);
  s.check([&](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 25, 10), " F1 Помощь");
    device->gone = true;
  });
  for (int i = 0; i < 5; ++i) s.ticks(1);  // the next refresh
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 25, 28), "LPT1: устройство недоступно ");
    EXPECT_EQ(r.text(column_of(11) + 24, row_of(11), 1), "0");  // BUSY of FFh
  });
  s.key(Key::Esc);
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// Without colours the selected pin and the two levels still look different:
// the selected row underlined, a high level bold, the rest reversed plain.
TEST(PinsWindow, ReadableWithoutColour) {
  testing_support::Session s;
  open_window(s);
  s.check([](rig::Rig& r) {
    const auto look = [&](int x, int y) { return platform::cell_style(r.attr(x, y), platform::ColourMode::None).renditions; };
    using namespace platform::rendition;
    const unsigned selected = look(column_of(2) + 5, row_of(2));      // D0's name
    const unsigned other = look(column_of(3) + 5, row_of(3));         // D1's name
    const unsigned high = look(column_of(1) + 24, row_of(1));         // nSTROBE: 1
    const unsigned low = look(column_of(3) + 24, row_of(3));          // D1: 0
    EXPECT_TRUE(selected & UNDERLINE);
    EXPECT_FALSE(other & UNDERLINE);
    EXPECT_TRUE(high & BOLD);
    EXPECT_FALSE(low & BOLD);
    EXPECT_NE(selected, other);
    EXPECT_NE(high, low);
  });
  s.key(Key::Esc);
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// The window in English, from the catalogue the build compiles.
TEST(PinsWindow, InEnglish) {
  auto english = monitor_test::built_english();
  if (!english) GTEST_SKIP() << "the English catalogue is not built or does not load";
  const catalogue::Pin pinned(std::move(*english));
  testing_support::Session s;
  open_window(s);
  s.check([](rig::Rig& r) {
    EXPECT_NE(r.row(2).find(" Connector pins of LPT1 "), std::string::npos) << r.row(2);
    EXPECT_EQ(r.text(LEFT_X, 3, 31), "  # Signal  Dir.   Inv Lv Test ");
    EXPECT_EQ(r.text(LEFT_X, row_of(10), 31), " 10 nACK    in          1      ");
    EXPECT_EQ(r.text(3, 17, 26), " Data lines: out (F6 - in)");
    EXPECT_EQ(r.text(1, 25, 8), " F1 Help");
  });
  go_to(s, 10);
  s.key(" ").check([](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 25, 53), " nACK (pin 10) is an input: the device sets its level");
  });
  s.key("d").check([](rig::Rig& r) {  // the Direction button's letter
    EXPECT_EQ(r.text(3, 17, 15), " Data lines: in");
    EXPECT_EQ(r.text(LEFT_X + 12, row_of(2), 6), "in/out");
  });
  s.key(Key::F7).check([](rig::Rig& r) {  // LPT1 is the simulated printer
    EXPECT_EQ(r.text(3, 19, 57), " No loopback plug: the inputs do not follow the outputs, ");
    EXPECT_NE(r.text(3, 20, 75).find("like a printer"), std::string::npos) << r.text(3, 20, 75);
    EXPECT_EQ(r.text(column_of(10) + 26, row_of(10), 2), "=1");
  });
  s.key(Key::Esc);
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// Stopped, the main window's display does not refresh, and the pins window
// with no pattern sleeps until input; live, it wakes once per refresh.
TEST(PinsWindow, WithoutAPatternItWakesOnlyForTheRefresh) {
  testing_support::Session s;
  auto timeouts = std::make_shared<std::uint64_t>(0);
  const auto mark = [=](rig::Rig& r) { *timeouts = r.timeouts(); };
  s.key(Key::Enter).key("с").key(Key::F5).check(mark);
  for (int i = 0; i < 100; ++i) s.ticks(1);
  s.check([=](rig::Rig& r) {
    EXPECT_EQ(r.timeouts() - *timeouts, 0u);
    EXPECT_EQ(r.last_deadline(), platform::no_deadline);
  });
  s.key(Key::Esc).key(Key::Enter).key(Key::F5).check(mark);  // started again
  for (int i = 0; i < 40; ++i) s.ticks(1);                    // ZD 3: a refresh every 4 ticks
  s.check([=](rig::Rig& r) { EXPECT_EQ(r.timeouts() - *timeouts, 10u); });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

}  // namespace
