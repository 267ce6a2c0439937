// SPDX-License-Identifier: MIT
// How often the program wakes with nothing to read, counted on the rig's
// virtual clock: a window whose picture changes only on input sleeps through
// any number of ticks; the live main window wakes once per refresh and for
// nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/velkora.hpp"
#include "support/session.hpp"

namespace {

using rig::Key;
constexpr int LEFT_ALONE = 100;  // ticks, about 5.5 s

// Leaves the program alone for LEFT_ALONE ticks, one at a time, and checks
// that it never woke: no wait ended by its deadline, the last one had none.
void left_alone_sleeps(rig::Rig& s, const std::string& shown) {
  auto timeouts = std::make_shared<std::uint64_t>(0);
  s.check([=](rig::Rig& r) {
    EXPECT_NE(r.screen().find(shown), std::string::npos) << shown << " is not on the screen:\n" << r.screen();
    *timeouts = r.timeouts();
  });
  for (int i = 0; i < LEFT_ALONE; ++i) s.ticks(1);
  s.check([=](rig::Rig& r) {
    EXPECT_EQ(r.timeouts() - *timeouts, 0u) << "wake-ups in " << LEFT_ALONE << " ticks";
    EXPECT_EQ(r.last_deadline(), platform::no_deadline);
    EXPECT_NE(r.screen().find(shown), std::string::npos) << shown;
  });
}

TEST(Idle, AWindowWithNothingLiveSleepsUntilInput) {
  struct Window {
    const char* name;
    std::function<void(rig::Rig&)> open;  // from the main window
    std::string shown;                    // text on the screen while it is open
  };
  const std::vector<Window> windows = {
      {"main window stopped", [](rig::Rig& r) { r.key("с"); }, " Пуск "},
      {"register editor", [](rig::Rig& r) { r.key(Key::F3); }, "Редактируем порт"},
      {"oscilloscope", [](rig::Rig& r) { r.key(Key::F4); }, "Позиция маркера"},
      {"message box",
       [](rig::Rig& r) {
         std::filesystem::create_directory(r.dir() + "/demo-u.osc");  // the capture cannot be written
         r.key(Key::F4);
       },
       "Ошибка записи"},
      {"tracer", [](rig::Rig& r) { r.key("i"); }, "Трассировщик"},
      {"printer control", [](rig::Rig& r) { r.key("у"); }, "Управление принтером"},
      {"settings", [](rig::Rig& r) { r.key("н"); }, "Настройка"},
      {"information", [](rig::Rig& r) { r.key("и"); }, "Адрес"},
      {"help", [](rig::Rig& r) { r.key(Key::F1); }, "Следующий"},
      {"help index", [](rig::Rig& r) { r.key(Key::F1).key("и"); }, "HELP INDEX"},
      {"exit prompt", [](rig::Rig& r) { r.key("в"); }, "Выйти в DOS"},
      {"a button held down (information's OK)", [](rig::Rig& r) { r.key("и").press(40, 14); }, "Адрес"},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    testing_support::Session s;
    s.key(Key::Enter);
    w.open(s);
    left_alone_sleeps(s, w.shown);
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

TEST(Idle, TheSplashSleepsUntilInput) {
  testing_support::Session s;
  left_alone_sleeps(s, "VELKORA");
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

// Every wake-up of the live main window is a refresh that adds a sample; it
// asks to sleep until the next one. Stopped and started again, it goes on.
TEST(Idle, TheLiveMainWindowWakesOncePerRefresh) {
  testing_support::Session s;
  auto timeouts = std::make_shared<std::uint64_t>(0);
  auto samples = std::make_shared<std::size_t>(0);
  const auto mark = [=](rig::Rig& r) {
    *timeouts = r.timeouts();
    *samples = monitor::STA[0].up.size();
  };
  const auto ten_refreshes = [=](rig::Rig& r) {
    EXPECT_EQ(r.timeouts() - *timeouts, 10u);
    EXPECT_EQ(monitor::STA[0].up.size() - *samples, 10u);
    EXPECT_EQ(r.last_deadline(), platform::tick_micros(std::uint64_t(monitor::T) + monitor::ZD + 1));
  };
  s.key(Key::Enter).ticks(4).check(mark);  // the first refresh
  for (int i = 0; i < 40; ++i) s.ticks(1);  // ZD 3: a refresh every 4 ticks
  s.check(ten_refreshes);
  s.key("с");  // stopped
  left_alone_sleeps(s, " Пуск ");
  s.key(Key::Enter).check(mark);  // started again (item 2 is the current one)
  for (int i = 0; i < 40; ++i) s.ticks(1);
  s.check(ten_refreshes);
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

}  // namespace
