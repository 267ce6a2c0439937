// Help inside the running program: F1 in the main window opens the shipped
// help file, and leaving help returns to the main loop with nothing left over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "monitor/velkora.hpp"
#include "support/session.hpp"

namespace {

TEST(HelpInTheProgram, F1OpensTheShippedTopicAndLeavingReturnsToTheMainLoop) {
  struct Way {
    const char* what;
    std::function<void(rig::Rig&)> leave;
  };
  const std::vector<Way> ways = {
      {"Esc", [](rig::Rig& r) { r.key(rig::Key::Esc); }},
      {"close mark", [](rig::Rig& r) { r.press(5, 1).release(5, 1); }},
      {"Exit button", [](rig::Rig& r) { r.click(64, 22); }},
      {"index, then Esc", [](rig::Rig& r) { r.key("и").key(rig::Key::Esc); }},
  };
  for (const auto& w : ways) {
    testing_support::Session s;
    bool shown = false, back = false;
    s.key(rig::Key::Enter);  // the splash
    s.key(rig::Key::F1).check([&](rig::Rig& r) {
      shown = r.text(4, 2, 22) == "Главное окно программы";
    });
    w.leave(s);
    s.ticks(5).check([&](rig::Rig& r) {
      // The main window is back and no exit prompt opened.
      back = r.row(1).find("Порт LPT1") != std::string::npos && r.screen().find("ВЫХОД") == std::string::npos &&
             r.text(36, 1, 8) != " Помощь ";
    });
    const rig::Result result = s.run([] { monitor::velkora(); });
    EXPECT_TRUE(shown) << w.what;
    EXPECT_TRUE(back) << w.what;
    EXPECT_FALSE(result.exited) << w.what;  // Esc in help does not end the program
  }
}

}  // namespace
