// SPDX-License-Identifier: MIT
// Help inside the running program: F1 in the main window opens the shipped
// help file, and leaving help returns to the main loop with nothing left over.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "monitor/velkora.hpp"
#include "support/session.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

// F1 opens the help file of the language in use: the English one under the
// English catalogue, the original's for a language that has a catalogue but no
// help file of its own.
TEST(HelpInTheProgram, TheHelpFileOfTheLanguageInUse) {
  const struct {
    const char* language;
    const char* title;  // of the first topic
    const char* button;  // the viewer's
  } cases[] = {
      {"en", "The main window", "Next"},
      {"de", "Главное окно программы", "Next"},  // the viewer's own texts still from the catalogue
  };
  for (const auto& c : cases) {
    const std::string mo = std::string(VELKORA_BINARY_DIR) + "/locale/en/LC_MESSAGES/velkora.mo";
    auto catalogue = catalogue::load_mo(bytes_of(mo), c.language);
    ASSERT_TRUE(catalogue.has_value()) << mo;
    catalogue::Pin pin(std::move(*catalogue));
    testing_support::Session s;
    std::string title, buttons;
    s.key(rig::Key::Enter);
    s.key(rig::Key::F1).check([&](rig::Rig& r) {
      title = r.text(4, 2, static_cast<int>(cp866::from_utf8(c.title).size()));
      buttons = r.screen();
    });
    s.key(rig::Key::Esc);
    s.run([] { monitor::velkora(); });
    EXPECT_EQ(title, c.title) << c.language;
    EXPECT_NE(buttons.find(c.button), std::string::npos) << c.language << ":\n" << buttons;
  }
}

}  // namespace
