// SPDX-License-Identifier: MIT
// The register panel and the live trace, drawn into a window placed like the
// main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"

namespace {

// Runs body inside a window at the main window's place, on LPT1.
void in_main_window(testing_support::Session& s, const std::function<void()>& body) {
  // The setup order matters: PORT_ADRES is set and the old traces dropped before body draws.
  // Traces and REG are globals that outlive a session, so without clear_traces() the samples of an
  // earlier test would still stand in front of the new ones.
  s.run([&] {
    lpt::PORT_ADRES = lpt::GET_LPT_ADRESS(1);
    monitor::clear_traces();
    monitor::W = windos::TWINWD{};
    monitor::W.OPEN(1, 1, 80, 24, 14, 1, " Порт LPT1 "_cp, 1, true);
    // Foreground 15 on background 1 gives attribute 1 * 16 + 15 = 1Fh, which the register rows are
    // expected to keep.
    windos::SETATR(15, 1);
    body();
  });
}

TEST(Panel, CaptionsAndLevelLabels) {
  struct Caption {
    std::string text;
    int row;
    std::uint8_t attr;
  };
  const std::vector<Caption> captions = {
      {"Error", 2, 0x1E},  {"SLCT OUT", 4, 0x1F}, {"PE", 6, 0x1F},
      {"ASC", 8, 0x1E},    {"BUSY", 10, 0x1E},    {"STROBE", 12, 0x1F},
      {"AUTO FEED", 14, 0x1F}, {"INIT", 16, 0x1E}, {"SLCT IN", 18, 0x1F},
  };
  testing_support::Session s;
  in_main_window(s, monitor::DRAWCAPT);
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(s.text(3, c.row, monitor_test::length(c.text)), c.text);
    EXPECT_EQ(s.attr(3, c.row), c.attr);
    // Each signal takes two rows, the upper for level 1 and the lower for level 0. The trace
    // itself begins right after these labels, at column 15.
    EXPECT_EQ(s.text(13, c.row, 2), "1 ");
    EXPECT_EQ(s.text(13, c.row + 1, 2), "0 ");
    EXPECT_EQ(s.attr(13, c.row), 0x1F);
  }
}

TEST(Panel, RegisterLinesForData5AndStatusDF) {
  testing_support::Session s;
  in_main_window(s, [] {
    // "(255=FFh)" ends two columns further right than "(5=05h)", so the trailing blanks compared
    // below prove that the second pass wiped the leftovers.
    lpt::SET_LPT_LINES(lpt::PORT_ADRES, 255);
    monitor::DRAW_REGS();
    lpt::SET_LPT_LINES(lpt::PORT_ADRES, 5);
    monitor::DRAW_REGS();  // the shorter value must not leave digits behind
  });
  EXPECT_EQ(s.text(3, 21, 45), "Состояние линий порта  = 00000101 (5=05h)    ");
  EXPECT_EQ(s.text(3, 22, 45), "Регистр состояния      = 11011111 (223=DFh)  ");
  EXPECT_EQ(s.text(3, 23, 45), "Регистр управления     = 00001100 (12=0Ch)   ");
  EXPECT_EQ(s.text(1, 21, 2), "║ ");
  EXPECT_EQ(s.attr(3, 22), 0x1F);
  // REG holds data, status and control in that order, and keeps the last pass after the session's
  // run has ended.
  EXPECT_EQ(monitor::REG, (std::array<std::uint8_t, 3>{5, 0xDF, 0x0C}));
}

// A port whose every register answers another value on every read.
class Restless : public platform::Adapter {
 public:
  // The register number is ignored, so a value tells which read it came from: reads 0, 1, 2 give
  // 5, 42, 79 and read 3 gives 3 * 37 + 5 = 116. One extra read anywhere would shift every later
  // value.
  std::uint8_t read(int, std::uint64_t) override { return static_cast<std::uint8_t>(reads_++ * 37 + 5); }
  void write(int, std::uint8_t, std::uint64_t) override {}
  std::string name() const override { return "restless"; }

 private:
  unsigned reads_ = 0;
};

// A row that read its register again for the decimal or hex form would print numbers that
// disagree.
TEST(Panel, EachRowShowsOneReadInAllThreeForms) {
  testing_support::Session s;
  platform::swap_adapter(1, std::make_unique<Restless>());
  in_main_window(s, [] {
    monitor::DRAW_REGS();
    monitor::DRAW_REGS();
  });
  // The second pass reads 3, 4 and 5: 116, 153 and 190.
  EXPECT_EQ(s.text(3, 21, 45), "Состояние линий порта  = 01110100 (116=74h)  ");
  EXPECT_EQ(s.text(3, 22, 45), "Регистр состояния      = 10011001 (153=99h)  ");
  EXPECT_EQ(s.text(3, 23, 45), "Регистр управления     = 10111110 (190=BEh)  ");
  EXPECT_EQ(monitor::REG, (std::array<std::uint8_t, 3>{116, 153, 190}));
}

// Feeds the levels of one signal (BUSY, status bit 7) as samples.
std::string trace_of(const std::string& levels, bool lower) {
  testing_support::Session s;
  in_main_window(s, [&] {
    for (char level : levels) {
      // REG is filled by hand, so no port is read. Status bit 7 is drawn as it stands: 80h is the
      // high level.
      monitor::REG = {0, static_cast<std::uint8_t>(level == '1' ? 0x80 : 0x00), 0};
      monitor::DRAW_SOST();
    }
  });
  // The trace buffer holds one CP866 byte per column, while a line character takes three bytes in
  // UTF-8, so characters are counted here, not bytes.
  const int n = monitor_test::length(cp866::to_utf8(monitor::STA[4].up));
  const std::string screen = s.text(15, lower ? 11 : 10, n);
  // Screen and buffer must agree, so a caller that checks the returned text checks both.
  EXPECT_EQ(screen, cp866::to_utf8(lower ? monitor::STA[4].down : monitor::STA[4].up));
  return screen;
}

TEST(Trace, EdgesAndCorners) {
  struct Case {
    std::string levels, up, down;
  };
  // The corner stands in the column of the first sample at the new level. In "0011" that is column
  // 3, where the upper row gets "┌" and the lower "┘".
  const std::vector<Case> cases = {
      {"1", "─", " "},                  // the first sample has no corner
      {"0", " ", "─"},
      {"111", "───", "   "},
      {"0011", "  ┌─", "──┘ "},
      {"1100", "──┐ ", "  └─"},
      {"00100", "  ┌  ", "──┘──"},     // a one-sample pulse has no falling corner
      {"11011", "──┐──", "  └  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    EXPECT_EQ(trace_of(c.levels, false), c.up);
    EXPECT_EQ(trace_of(c.levels, true), c.down);
  }
}

TEST(Trace, GrowsTo46ColumnsThenScrollsLeft) {
  std::string levels = "1" + std::string(45, '0');
  EXPECT_EQ(trace_of(levels, false), "─┐" + std::string(44, ' '));
  levels += "0";
  EXPECT_EQ(monitor::STA[4].up.size(), 46u);
  // The 47th sample pushes out the oldest column, so the falling corner moves from column 2 to
  // column 1.
  EXPECT_EQ(trace_of(levels, false), "┐" + std::string(45, ' '));
  EXPECT_EQ(monitor::STA[4].up.size(), 46u);
  EXPECT_EQ(monitor::STA[4].down.size(), 46u);
  levels += "1";
  std::string lower;
  for (int i = 0; i < 45; ++i) lower += "─";
  // Of 48 samples the first two are gone, which leaves 45 zeros and the rising edge.
  EXPECT_EQ(trace_of(levels, true), lower + "┘");
}

TEST(Trace, EachSignalFollowsItsBit) {
  struct Signal {
    int reg;
    int bit;
  };
  // Error, SLCT OUT, PE, ASC, BUSY, STROBE, AUTO FEED, INIT, SLCT IN.
  const std::vector<Signal> signals = {{1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7},
                                       {2, 0}, {2, 1}, {2, 2}, {2, 3}};
  for (std::size_t k = 0; k < signals.size(); ++k) {
    SCOPED_TRACE(k);
    testing_support::Session s;
    in_main_window(s, [&] {
      // Data is all ones, so a signal taken from the wrong register would show up as high.
      monitor::REG = {0xFF, 0, 0};
      monitor::REG[static_cast<std::size_t>(signals[k].reg)] =
          static_cast<std::uint8_t>(1u << signals[k].bit);
      monitor::DRAW_SOST();
    });
    for (std::size_t j = 0; j < signals.size(); ++j) {
      // Signal j has its upper row at 2 + 2j: BUSY, j = 4, is on row 10.
      const int row = 2 + 2 * static_cast<int>(j);
      EXPECT_EQ(s.text(15, row, 1), j == k ? "─" : " ") << j;
      EXPECT_EQ(s.text(15, row + 1, 1), j == k ? " " : "─") << j;
    }
  }
}

}  // namespace
