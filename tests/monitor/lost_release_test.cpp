// SPDX-License-Identifier: MIT
// A mouse press whose release never arrives (the terminal dropped it, or the
// button went up outside the pane): the next key ends the hold, so the keys
// still reach every window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"

namespace {

using rig::Key;

// Each window is opened from the main window, a button is pressed inside it
// and never released, and Esc closes it (F10 where that is the window's way
// out); Esc in the main window then ends the program.
TEST(LostRelease, AKeyEndsTheHoldInEveryWindow) {
  struct Window {
    const char* name;
    std::function<void(rig::Rig&)> open;
    Key close;
  };
  const std::vector<Window> windows = {
      {"help (F1)", [](rig::Rig& r) { r.key(Key::F1); }, Key::Esc},
      {"register editor (F3)", [](rig::Rig& r) { r.key(Key::F3); }, Key::Esc},
      {"oscilloscope (F4)", [](rig::Rig& r) { r.key(Key::F4); }, Key::F10},
      {"printer control (item 6)", [](rig::Rig& r) { r.key("у"); }, Key::Esc},
      {"tracer (item 7)", [](rig::Rig& r) { r.key("i"); }, Key::Esc},
      {"settings (item 8)", [](rig::Rig& r) { r.key("н"); }, Key::Esc},
      {"the main window itself", [](rig::Rig&) {}, Key::Esc},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    testing_support::Session s;
    s.key(Key::Enter).ticks(1);
    std::string main_screen;
    s.check([&](rig::Rig& r) { main_screen = r.screen(); });
    w.open(s);
    s.ticks(1).press(40, 13).ticks(1).key(w.close).ticks(1).key(Key::Esc);
    const rig::Result result = s.run(monitor::velkora);
    EXPECT_TRUE(result.exited) << "the keys after the press were swallowed:\n" << s.screen();
    EXPECT_EQ(result.exit_code, 0);
  }
}

// The hold a key ends makes no click: a release nobody made must not act
// where the pointer was left. Here the press lands on the main menu's first
// item (reset), whose release would clear the panel's edge lists.
TEST(LostRelease, TheEndedHoldMakesNoClick) {
  testing_support::Session s;
  std::size_t edges = 0;
  s.key(Key::Enter).ticks(4).key(Key::Down).key(Key::Down).check([&](rig::Rig&) {
    edges = monitor::STA[0].up.size();
    ASSERT_GT(edges, 0u);
  });
  s.press(66, 4).ticks(1).check([&](rig::Rig&) {
    EXPECT_EQ(monitor::A.TEK, 1) << "the press is seen";
    edges = monitor::STA[0].up.size();
  });
  s.key(Key::Down).report().check([&](rig::Rig&) {
    EXPECT_EQ(monitor::STA[0].up.size(), edges) << "the ended hold reset the panel, as a release would";
    EXPECT_EQ(monitor::A.TEK, 2) << "the key reached the menu";
  });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

}  // namespace
