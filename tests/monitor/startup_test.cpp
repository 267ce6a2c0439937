// SPDX-License-Identifier: MIT
// Start-up: the command line, the refusal of a port without an adapter, the
// splash, the main window as placed, and the timing of the first refresh.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace {

using monitor_test::config_with;
using rig::Key;

// args and no_color go into the configuration; mono and port are what the program must make of
// them.
struct ArgsCase {
  std::vector<std::string> args;
  bool no_color;
  bool mono;
  int port;
};

// The monochrome switch counts only as the first argument, the port switch as the first or second.
// So "/M /2" gives both, "/2 /M" gives port 2 in colour, and a "/2" in third place leaves port 1.
// "/2x" is no switch at all, because the whole string must match.
TEST(CommandLine, SwitchesSelectColoursAndPort) {
  const std::vector<ArgsCase> cases = {
      {{}, false, false, 1},
      {{"/2"}, false, false, 2},
      {{"/m"}, false, true, 1},
      {{"/M"}, false, true, 1},
      {{"/M", "/2"}, false, true, 2},
      {{"/2", "/M"}, false, false, 2},
      {{"x", "/m"}, false, false, 1},
      {{"x", "/2"}, false, false, 2},
      {{"x", "y", "/2"}, false, false, 1},
      {{"/2x"}, false, false, 1},
      {{}, true, false, 1},  // NO_COLOR is the terminal's business: the colours stay
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + (c.no_color ? " NO_COLOR" : ""));
    platform::Config cfg = config_with(c.args);
    cfg.no_color = c.no_color;
    testing_support::Session s(cfg);
    // The steps queued on the session play during run, and the expectations below sit inside one
    // of them. Without this flag a program that ended before that step would pass with nothing
    // checked.
    bool seen = false;
    s.key(Key::Enter).check([&](rig::Rig& r) {
      seen = true;
      EXPECT_EQ(windos::MONOHROME, c.mono);
      EXPECT_EQ(lpt::PORT_NOMER, c.port);
      // The address must move together with the number: 0x378 belongs to LPT1 and 0x278 to LPT2.
      EXPECT_EQ(lpt::PORT_ADRES, c.port == 1 ? 0x378 : 0x278);
      EXPECT_EQ(r.text(36, 1, 11), c.port == 1 ? " Порт LPT1 " : " Порт LPT2 ");
      // The frame's colour pair becomes white on black in monochrome mode.
      EXPECT_EQ(r.attr(1, 1), c.mono ? 0x0F : 0x1E);
    });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
    EXPECT_TRUE(seen);
  }
}

// --port=N watches any of the four ports; the title, the address and the
// splash's adapter line follow it.
TEST(CommandLine, PortOptionWatchesAnyPort) {
  // port is the value of --port, args the old-style switches given with it. The rows with "/M" and
  // "/2" show that the option works beside a switch that does not contradict it.
  const struct {
    unsigned port;
    std::vector<std::string> args;
    int watched;
    unsigned address;
    const char* adapter;
  } cases[] = {
      {3, {}, 3, 0x3BC, "LPT3: имитация заглушки"},
      {4, {"/M"}, 4, 0x2BC, "LPT4: имитация принтера"},
      {1, {}, 1, 0x378, "LPT1: имитация принтера"},
      {2, {"/2"}, 2, 0x278, "LPT2: имитация заглушки"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    platform::Config cfg = config_with(c.args);
    cfg.port = c.port;
    // The table counts from 0, so entries 2 and 3 are LPT3 and LPT4. They get different simulated
    // adapters so that the splash line can tell them apart.
    cfg.lpt[2] = *platform::parse_adapter("sim-loopback");
    cfg.lpt[3] = *platform::parse_adapter("sim-printer");
    testing_support::Session s(cfg);
    bool seen = false;
    // This check comes before Enter because the adapter line is on the splash, which Enter closes;
    // the title is checked after it.
    s.check([&](rig::Rig& r) { EXPECT_NE(r.text(20, 10, 41).find(c.adapter), std::string::npos) << r.text(20, 10, 41); })
        .key(Key::Enter)
        .check([&](rig::Rig& r) {
          seen = true;
          EXPECT_EQ(lpt::PORT_NOMER, c.watched);
          EXPECT_EQ(lpt::PORT_ADRES, c.address);
          EXPECT_EQ(r.text(36, 1, 11), " Порт LPT" + std::to_string(c.watched) + " ");
        });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
    EXPECT_TRUE(seen);
  }
  // The first parameter is the --port value, with 0 for an option not given. Then the switches
  // decide, and with neither the result is port 1.
  EXPECT_EQ(monitor::watched_port(0, "/2", ""), 2);
  EXPECT_EQ(monitor::watched_port(3, "", ""), 3);
  EXPECT_EQ(monitor::watched_port(0, "", ""), 1);
}

TEST(CommandLine, PureSwitchesMatchTheExactStrings) {
  EXPECT_TRUE(monitor::mono_switch("/M"));
  EXPECT_TRUE(monitor::mono_switch("/m"));
  EXPECT_FALSE(monitor::mono_switch("M"));
  EXPECT_FALSE(monitor::mono_switch("/mono"));
  // Either argument position may hold the switch. "/3" is not one, so the port falls back to 1 and
  // does not become 3.
  EXPECT_EQ(monitor::port_switch("/2", ""), 2);
  EXPECT_EQ(monitor::port_switch("", "/2"), 2);
  EXPECT_EQ(monitor::port_switch("/3", ""), 1);
}

TEST(StartCheck, RefusesASelectedPortWithoutAdapter) {
  // An empty message means that the start is allowed.
  struct Case {
    std::vector<std::string> args;
    int absent;  // table entry made absent, 0 = none
    std::string message;
    unsigned port = 0;  // --port=N
  };
  // Only the selected port matters: with "/2" an absent LPT1 is no obstacle, while an absent LPT2
  // is. A switch and an option that name the same port agree; "/2" with --port=4 is refused.
  const std::vector<Case> cases = {
      {{}, 0, ""},
      {{"/2"}, 0, ""},
      {{"/2"}, 2, "LPT2 has no adapter (absent); choose one with --lpt2=ADAPTER"},
      {{"/M", "/2"}, 2, "LPT2 has no adapter (absent); choose one with --lpt2=ADAPTER"},
      {{}, 1, "LPT1 has no adapter (absent); choose one with --lpt1=ADAPTER"},
      {{"/2"}, 1, ""},
      {{}, 2, ""},
      {{}, 3, "LPT3 has no adapter (absent); choose one with --lpt3=ADAPTER", 3},
      {{"/2"}, 0, "/2 and --port=4 choose different ports; give one of them", 4},
      {{"/2"}, 0, "", 2},
      {{}, 3, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " absent " + std::to_string(c.absent) + " --port=" +
                 std::to_string(c.port));
    platform::Config cfg = config_with(c.args);
    cfg.port = c.port;
    // LPT4 has an adapter here, so the message expected for --port=4 can come only from the clash
    // with "/2".
    if (c.port == 4) cfg.lpt[3] = *platform::parse_adapter("sim-printer");
    // A default-made spec stands for "absent". Ports count from 1 and the table from 0, and the
    // test for 0 keeps 0 - 1 from becoming a huge index.
    if (c.absent != 0) cfg.lpt[static_cast<std::size_t>(c.absent - 1)] = platform::AdapterSpec{};
    EXPECT_EQ(monitor::start_check(cfg, platform::resolve_ports(cfg, platform::SystemProbe())),
              c.message);
  }
}

TEST(Splash, ShowsTitleWithoutCloseMarkAndWaitsForOk) {
  testing_support::Session s;
  s.check([](rig::Rig& r) {
     // Background pattern around the splash.
     EXPECT_EQ(r.text(1, 1, 3), "░░░");
     EXPECT_EQ(r.attr(1, 1), 0x17);
     EXPECT_EQ(r.text(35, 6, 11), "  VELKORA  ");
     // The title is 11 cells wide, columns 35 to 45, all yellow on red.
     for (int x = 35; x < 46; ++x) EXPECT_EQ(r.attr(x, 6), 0x4E) << x;
     EXPECT_EQ(r.attr(34, 6), 0x7F);
     EXPECT_EQ(r.text(19, 6, 6), "╔═════");  // the close mark is covered
     EXPECT_EQ(r.text(39, 12, 2), "OK");
     EXPECT_FALSE(r.cursor().visible());
     // Two information lines on window rows 2 and 4, black on light grey.
     EXPECT_NE(r.text(20, 8, 41).find("VELKORA"), std::string::npos);
     EXPECT_NE(r.text(20, 8, 41).find("монитор порта LPT"), std::string::npos);
     // The second line names the watched port's adapter.
     EXPECT_NE(r.text(20, 10, 41).find("LPT1: имитация принтера"), std::string::npos);
     // find counts bytes while attr wants a screen column. The two agree here because blanks take
     // one byte each; a Cyrillic letter before the name would shift the column.
     const std::size_t name_at = r.text(20, 8, 41).find("VELKORA");  // blanks before it
     // When the name is missing, the check above has already failed, and npos must not be turned
     // into a column.
     if (name_at != std::string::npos) {
       EXPECT_EQ(r.attr(20 + static_cast<int>(name_at), 8), 0x70);
     }
     EXPECT_EQ(r.text(20, 9, 41), std::string(41, ' '));
   })
      .key("x")  // ignored by the splash
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(35, 6, 11), "  VELKORA  "); })
      .key(Key::Enter)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(36, 1, 11), " Порт LPT1 "); });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(MainWindow, TitleMenuAndPanelAsPlaced) {
  testing_support::Session s;
  const std::vector<std::string> captions = {
      " Сброс    F2 ", " Стоп        ", " Редактор F3 ", " Строб       ",
      " АРС      F4 ", " Управление  ", " INT 17h     ", " Настройки   ",
      " Информация  ", " Помощь   F1 ", " Выход  ESC  "};
  // Column of each hot-key letter, 0 = none.
  const std::vector<int> hot = {0, 66, 67, 67, 66, 66, 66, 66, 66, 66, 66};
  // Four ticks bring the first refresh (ZD is 3), and the register line checked at the end is
  // blank until then.
  s.key(Key::Enter).ticks(4).check([&](rig::Rig& r) {
    EXPECT_EQ(r.text(1, 1, 2), "╔═");
    EXPECT_EQ(r.text(3, 1, 3), "[■]");
    EXPECT_EQ(r.text(80, 24, 1), "╝");
    for (std::size_t k = 0; k < captions.size(); ++k) {
      // The 11 captions fill rows 4 to 14. Each starts with a blank in column 65, so hot-key
      // column 66 is the first letter and 67 the second, as in "Стоп".
      const int y = 4 + static_cast<int>(k);
      SCOPED_TRACE(y);
      EXPECT_EQ(r.text(65, y, monitor_test::length(captions[k])), captions[k]);
      // The first item is the current one and has its own colours.
      const std::uint8_t item_attr = k == 0 ? 0x2F : 0x30;
      EXPECT_EQ(r.attr(65, y), item_attr);
      if (hot[k] != 0) {
        EXPECT_EQ(r.attr(hot[k], y), 0x3E);
      }
    }
    EXPECT_EQ(r.text(1, 25, 36), " F2 | Очистить экран \"осцилографа\"  ");
    EXPECT_EQ(r.attr(1, 25), 0x30);
    EXPECT_EQ(r.text(3, 2, 5), "Error");
    EXPECT_EQ(r.text(3, 18, 7), "SLCT IN");
    // Just bit 5 is clear: 255 - 32 = 223 = DFh.
    EXPECT_EQ(r.text(3, 22, 45), "Регистр состояния      = 11011111 (223=DFh)  ");
  });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(MainLoop, FirstRefreshComesZdPlusOneTicksAfterStart) {
  // T starts at 0 and ZD at 3, and a refresh is due once the count has passed T + ZD: not at tick
  // 3, but at tick 4. The refresh moves T to the current count, so the next one again takes four
  // ticks. Each refresh adds one character to STA[0].up, which makes its size a count of
  // refreshes.
  testing_support::Session s;
  const std::string blank(45, ' ');
  s.key(Key::Enter)
      .check([&](rig::Rig& r) { EXPECT_EQ(r.text(3, 21, 45), blank); })
      .ticks(3)
      .check([&](rig::Rig& r) {
        EXPECT_EQ(r.text(3, 2, 5), "Error");  // the captions come on every pass
        for (int y = 21; y <= 23; ++y) EXPECT_EQ(r.text(3, y, 45), blank) << y;
        EXPECT_TRUE(monitor::STA[0].up.empty());
      })
      .ticks(1)
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(3, 21, 25), "Состояние линий порта  = ");
        EXPECT_EQ(r.text(3, 23, 25), "Регистр управления     = ");
        EXPECT_EQ(monitor::STA[0].up.size(), 1u);
      })
      .ticks(3)
      .check([](rig::Rig&) { EXPECT_EQ(monitor::STA[0].up.size(), 1u); })
      .ticks(1)
      .check([](rig::Rig&) { EXPECT_EQ(monitor::STA[0].up.size(), 2u); });
  EXPECT_FALSE(s.run(monitor::velkora).exited);
}

TEST(MainLoop, ACounterThatWentBackwardsCountsAsElapsed) {
  struct Case {
    std::int32_t last;  // T as if the last refresh had seen this count
    std::size_t samples;
  };
  // The count is 1 when T is replaced. With T = 100 the count lies below T, and with T = -100 it
  // is past -97, so both are due; with T = 1 it would have to pass 4.
  const std::vector<Case> cases = {
      {100, 1},                    // the count restarted below T
      {INT32_MAX, 1},              // T + ZD would overflow 32 bits
      {-100, 1},                   // long ago
      {1, 0},                      // the count of the check-point itself: not yet due
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    testing_support::Session s;
    // One tick is too early for a refresh, so STA[0].up is still empty when T is replaced, and its
    // size afterwards shows what the next pass alone did.
    s.key(Key::Enter)
        .ticks(1)
        .check([&](rig::Rig&) { monitor::T = c.last; })
        .report()  // the next pass
        .check([&](rig::Rig&) {
          EXPECT_EQ(monitor::STA[0].up.size(), c.samples);
          // A refresh sets T to the current count, which also brings a T from the future back into
          // step. A pass that takes no sample must leave T as it was.
          EXPECT_EQ(monitor::T, c.samples ? static_cast<std::int32_t>(platform::TIMER()) : c.last);
        });
    EXPECT_FALSE(s.run(monitor::velkora).exited);
  }
}

}  // namespace

namespace {

// A window driven alone must not inherit what an earlier run left behind.
TEST(ProgramState, EverySessionStartsFromTheStartUpValues) {
  {
    // The session applies the command line when it is made, without a run. The values set below
    // all differ from the start-up values, so one that was not reset shows up in the second
    // session.
    testing_support::Session s(config_with({"/2"}));
    EXPECT_EQ(lpt::PORT_NOMER, 2);
    EXPECT_EQ(lpt::PORT_ADRES, 0x278);
    lpt::PORT_ADRES = 0x3BC;
    monitor::ZD = 9;
    monitor::WORK = false;
    monitor::T = 77;
    monitor::BB = 0xFF;
    monitor::REG = {1, 2, 3};
    monitor::STA[0].up = "x";
    windos::MONOHROME = true;
    akm::ACTIVNOMER = 5;
  }
  // The first session has ended with its block. Nothing is run here either, so these are the
  // values a window driven alone would find. The refresh timing tests rely on T = 0 and ZD = 3.
  testing_support::Session s;
  EXPECT_EQ(lpt::PORT_NOMER, 1);
  EXPECT_EQ(lpt::PORT_ADRES, 0x378);
  EXPECT_EQ(monitor::ZD, 3);
  EXPECT_TRUE(monitor::WORK);
  EXPECT_EQ(monitor::T, 0);
  EXPECT_EQ(monitor::BB, 0);
  EXPECT_EQ(monitor::REG, (std::array<std::uint8_t, 3>{}));
  EXPECT_TRUE(monitor::STA[0].up.empty());
  EXPECT_FALSE(windos::MONOHROME);
  EXPECT_EQ(akm::ACTIVNOMER, 1);
}

}  // namespace
