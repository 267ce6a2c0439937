// SPDX-License-Identifier: MIT
// The port information window and the settings window.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "adapters/ports.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "windos/cells.hpp"

namespace {

using rig::Key;

// The script is queued on the session first and plays while INFO waits for input, so each check
// sees the window as the keys before it left it. The configurations cover one, two and four fitted
// ports.
TEST(Info, ListsTheFourTableWords) {
  struct Case {
    platform::Config config;
    std::vector<std::string> lines;
  };
  // The lpt array counts from 0, so lpt[1] is LPT2. A default-constructed spec there means no
  // adapter, and the row must read "Нет".
  platform::Config only_first = platform::default_config();
  only_first.lpt[1] = platform::AdapterSpec{};
  platform::Config all = platform::default_config();
  all.lpt[2] = *platform::parse_adapter("sim-unplugged");
  all.lpt[3] = *platform::parse_adapter("sim-loopback");
  // Each line: the port, its table word and, from column 36, its adapter.
  const std::vector<Case> cases = {
      {only_first, {"LPT1      378h  имитация принтера", "LPT2      Нет", "LPT3      Нет", "LPT4      Нет"}},
      {platform::default_config(),
       {"LPT1      378h  имитация принтера", "LPT2      278h  имитация заглушки", "LPT3      Нет", "LPT4      Нет"}},
      {all,
       {"LPT1      378h  имитация принтера", "LPT2      278h  имитация заглушки",
        "LPT3      3BCh  имитация пустого порта", "LPT4      2BCh  имитация заглушки"}},
  };
  for (const Case& c : cases) {
    testing_support::Session s(c.config);
    // Expectations inside a check count for nothing if the check is never reached; this flag
    // proves that it ran.
    bool seen = false;
    s.check([&](rig::Rig& r) {
       seen = true;
       EXPECT_EQ(r.text(15, 8, 51), "╔═[■]═══════════════ Информация ══════════════════╗");
       EXPECT_EQ(r.text(18, 9, 23), "Порт      Адрес Адаптер");
       for (int i = 0; i < 4; ++i) {
         SCOPED_TRACE(i);
         const std::string& line = c.lines[static_cast<std::size_t>(i)];
         // The row is padded to the full 47 columns, so leftover characters behind a short text
         // fail too. The padding has to be counted in characters, not UTF-8 bytes: "LPT3      Нет"
         // is 13 characters and takes 34 blanks.
         EXPECT_EQ(r.text(18, 10 + i, 47),
                   line + std::string(static_cast<std::size_t>(47 - monitor_test::length(line)), ' '));
         EXPECT_EQ(r.attr(18, 10 + i), 0x30);
         EXPECT_EQ(r.text(65, 10 + i, 1), "║");  // the frame stands
       }
       EXPECT_EQ(r.text(40, 14, 2), "OK");
     })
        .key("x")  // only the button closes the window
        .check([](rig::Rig& r) { EXPECT_EQ(r.text(18, 9, 4), "Порт"); })
        .key(Key::Enter)
        .check([](rig::Rig&) { ADD_FAILURE() << "INFO did not return"; });
    bool returned = false;
    // The background is painted before the window opens, which gives the last expectation known
    // cells to look for.
    s.run([&] {
      windos::FON(7, 1);
      monitor::INFO();
      returned = true;
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(returned);
    // Both samples lie in the area the window covered, columns 15 to 65: one at its left edge, one
    // running into its right frame.
    EXPECT_EQ(s.text(15, 9, 4) + s.text(62, 13, 4), "░░░░░░░░");  // the screen beneath is back
  }
}

// A port whose device failed while the program ran says so beside its adapter.
class FailedAdapter : public platform::Adapter {
 public:
  std::uint8_t read(int, std::uint64_t) override { return 0xFF; }
  void write(int, std::uint8_t, std::uint64_t) override {}
  // Same name as a working simulated loopback, so the adapter text stays as usual and failed()
  // alone accounts for the added "(недоступен)".
  std::string name() const override { return "sim-loopback"; }
  bool failed() const override { return true; }
};

// swap_adapter counts ports from 1, unlike config.lpt, so 2 is LPT2, listed in row 11. The swap
// happens inside the run, before INFO draws its table.
TEST(Info, AFailedDeviceIsNamedSo) {
  testing_support::Session s;
  s.check([](rig::Rig& r) { EXPECT_EQ(r.text(18, 11, 46), "LPT2      278h  имитация заглушки (недоступен)"); })
      .key(Key::Enter);
  s.run([] {
    platform::swap_adapter(2, std::make_unique<FailedAdapter>());
    monitor::INFO();
  });
}

struct SetupCase {
  int zd;  // ZD when the window opens
  // Queues the keys and clicks for one case; they play after the opening check, so that check sees
  // the window untouched.
  std::function<void(rig::Rig&)> script;
  int zd_after;
};

// Runs SETUP once with ZD preset; returns after the window has closed.
void run_setup(testing_support::Session& s, int zd, bool& returned) {
  // The flag is set after SETUP comes back, so it stays false if the session ends in any other
  // way.
  s.run([&] {
    windos::FON(7, 1);
    monitor::ZD = static_cast<std::uint8_t>(zd);
    monitor::SETUP();
    returned = true;
  });
}

// Enter stores the value shown, while Esc and the close mark drop it. The delay stays within 1 to
// 20: three Lefts from 3 go 2, 1, 1, and Right at 20 changes nothing.
TEST(Setup, ShowsTheDelayAndStoresItOnlyOnEnter) {
  const std::vector<SetupCase> cases = {
      {3, [](rig::Rig& r) { r.key(Key::Enter); }, 3},
      {3, [](rig::Rig& r) { r.key(Key::Right).key(Key::Enter); }, 4},
      {3, [](rig::Rig& r) { r.key(Key::Left).key(Key::Left).key(Key::Left).key(Key::Enter); }, 1},
      {3, [](rig::Rig& r) { r.key(Key::Right).key(Key::Esc); }, 3},
      {3, [](rig::Rig& r) { r.key(Key::Right).click(32, 8); }, 3},  // the close mark
      {3, [](rig::Rig& r) { r.click(53, 11).key(Key::Enter); }, 4},  // the right arrow
      {3, [](rig::Rig& r) { r.click(52, 11).key(Key::Enter); }, 20},  // the last track cell
      {20, [](rig::Rig& r) { r.key(Key::Right).key(Key::Enter); }, 20},
  };
  for (const SetupCase& c : cases) {
    testing_support::Session s;
    bool opened = false, returned = false;
    s.check([&](rig::Rig& r) {
      opened = true;
      EXPECT_EQ(r.text(46, 8, 11), " Настройка ");
      EXPECT_EQ(r.text(32, 10, 26), "Задержка между отсчетами :");
      EXPECT_EQ(r.attr(32, 10), 0x3F);
    });
    c.script(s);
    run_setup(s, c.zd, returned);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(returned);
    EXPECT_EQ(monitor::ZD, c.zd_after);
    // The key or click that closed the window must be used up, with no press or message left
    // behind for whatever reads input next.
    EXPECT_FALSE(akm::MPRESS || akm::KPRESS || akm::MESSAGE != 0);
    // These cells held part of the delay label while the window was open.
    EXPECT_EQ(s.text(40, 10, 3), "░░░");
  }
}

TEST(Setup, ValueTextAndSlider) {
  testing_support::Session s;
  bool returned = false;
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(60, 11, 11), "3/18 сек   ");
     EXPECT_EQ(r.attr(60, 11), 0x3F);  // in the window colours
     // The 22 columns are an arrow at 32, twenty track cells from 33 to 52 and an arrow at 53. A
     // delay of 3 puts the knob on the second cell, so the cell number is not the value.
     EXPECT_EQ(r.text(32, 11, 22), "◄▒■▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒►");  // position 2
   })
      .key(Key::Right)
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(60, 11, 10), "4/18 сек  ");
        EXPECT_EQ(r.attr(60, 11), 0x3F);  // the slider's colours do not leak into the text
      });
  // Six steps from 4 reach 10, the first two-digit value. The step back to 9 then shows that the
  // shorter text blanks the last character of the longer one.
  for (int i = 0; i < 6; ++i) s.key(Key::Right);
  s.check([](rig::Rig& r) { EXPECT_EQ(r.text(60, 11, 11), "10/18 сек  "); })
      .key(Key::Left)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(60, 11, 11), "9/18 сек   "); })
      .key(Key::Esc);
  run_setup(s, 3, returned);
  EXPECT_TRUE(returned);
  EXPECT_EQ(monitor::ZD, 3);
}

// At a limit the key changes nothing, so neither the value nor the slider may be drawn again.
// Comparing text alone would miss a rewrite with identical contents, hence the planted X: a
// redrawn "20/18 сек" would put a 2 in its place.
TEST(Setup, NoRewriteAtEitherEnd) {
  struct Case {
    int zd;
    Key key;
  };
  for (const Case& c : {Case{20, Key::Right}, Case{1, Key::Left}}) {
    testing_support::Session s;
    bool returned = false;
    std::string slider;
    s.check([&](rig::Rig& r) {
       slider = r.text(32, 11, 22);
       windos::PUTCHAR(60, 11, 'X', windos::COORD::A);  // would be overwritten by a rewrite
     })
        .key(c.key)
        .check([&](rig::Rig& r) {
          EXPECT_EQ(r.text(60, 11, 1), "X");
          EXPECT_EQ(r.text(32, 11, 22), slider);
        })
        .key(Key::Esc);
    run_setup(s, c.zd, returned);
    EXPECT_TRUE(returned);
    EXPECT_EQ(monitor::ZD, c.zd);
  }
}

TEST(Setup, F1OpensHelpTopicTwo) {
  testing_support::Session s;
  // Topics count from 0, so the third entry is topic 2.
  monitor_test::write_help_file(s.dir() + "/velkora.hlp", {"Тема 0", "Тема 1", "Тема 2", "Тема 3"});
  bool returned = false;
  s.key(Key::F1)
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(4, 2, 6), "Тема 2");
        EXPECT_EQ(r.text(4, 4, 6), "text 2");
      })
      .key(Key::Esc)
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(46, 8, 11), " Настройка ");  // the settings window is current again
        EXPECT_EQ(r.text(60, 11, 8), "3/18 сек");
      })
      .key(Key::Right)
      .key(Key::Enter);
  // Esc closes the help alone. Right and Enter after it still reach the settings window, which is
  // why ZD ends at 4.
  s.run([&] {
    windos::FON(7, 1);
    help::SETHELPFILE("velkora.hlp"_cp);
    monitor::ZD = 3;
    monitor::SETUP();
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(monitor::ZD, 4);
}

}  // namespace
