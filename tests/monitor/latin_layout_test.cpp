// SPDX-License-Identifier: MIT
// A keyboard on a Latin layout reaches every hot key: the Latin key of each
// Cyrillic hot-key letter on the Russian layout chooses it, and the splash's
// OK answers the Latin O and the Cyrillic О alike.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "monitor/velkora.hpp"

namespace {

using rig::Key;

TEST(LatinLayout, DInTheMainWindowOpensTheExitPrompt) {
  testing_support::Session s;
  s.key(Key::Enter).key("d").check([](rig::Rig& r) {
    EXPECT_EQ(r.text(31, 10, 5), "ВЫХОД");
    EXPECT_EQ(monitor::A.TEK, 11);
  });
  s.key(Key::Enter);  // "yes"
  const rig::Result r = s.run(monitor::velkora);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(LatinLayout, EveryMenuItemByItsKey) {
  const struct {
    const char* key;
    int item;
  } cases[] = {
      {"c", 2}, {"t", 3}, {"n", 4}, {"f", 5}, {"e", 6}, {"i", 7}, {"I", 7},
      {"y", 8}, {"b", 9}, {"g", 10}, {"D", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    testing_support::Session s;
    bool seen = false;
    s.key(Key::Enter).key(Key::Down).key(c.key).check([&](rig::Rig&) {
      seen = true;
      EXPECT_EQ(monitor::A.TEK, c.item);
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
    EXPECT_TRUE(seen);
  }
}

TEST(LatinLayout, OkAnswersLatinAndCyrillicO) {
  const struct {
    const char* key;
    bool pressed;
  } cases[] = {{"o", true}, {"O", true}, {"О", true}, {"о", true}, {"j", false}, {"0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    testing_support::Session s;
    s.key(c.key).check([&](rig::Rig& r) {
      EXPECT_EQ(r.text(36, 1, 11) == " Порт LPT1 ", c.pressed);  // the main window, or still the splash
      EXPECT_EQ(r.text(35, 6, 11) == "  VELKORA  ", !c.pressed);
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

TEST(LatinLayout, InformationWindowOk) {
  for (const char* key : {"o", "О"}) {
    SCOPED_TRACE(key);
    testing_support::Session s;
    s.key(Key::Enter).key("b").check([](rig::Rig& r) { EXPECT_EQ(r.text(35, 8, 12), " Информация "); });
    s.key(key).check([](rig::Rig& r) {
      EXPECT_NE(r.text(35, 8, 12), " Информация ");
      EXPECT_EQ(monitor::A.TEK, 9);
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

}  // namespace
