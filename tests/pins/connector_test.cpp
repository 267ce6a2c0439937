// SPDX-License-Identifier: MIT
// The connector's table, levels and toggles against the register map.
#include "pins/connector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pins::PINS, pins::Registers, pins::Reg;

// The rows are written out by hand, so a slip in the table cannot also move the expected values.
// They spell out both ends of the data and ground runs; the pins between them are covered only by
// the counts at the end.
TEST(Connector, EveryPinHasItsNameRegisterBitAndInversion) {
  struct Row {
    int pin;
    const char* name;
    Reg reg;
    int bit;
    bool inverted;
  };
  const std::vector<Row> rows{
      {1, "nSTROBE", Reg::CONTROL, 0, true}, {2, "D0", Reg::DATA, 0, false},   {9, "D7", Reg::DATA, 7, false},
      {10, "nACK", Reg::STATUS, 6, false},   {11, "BUSY", Reg::STATUS, 7, true}, {12, "PE", Reg::STATUS, 5, false},
      {13, "SLCT", Reg::STATUS, 4, false},   {14, "nAUTOFD", Reg::CONTROL, 1, true},
      {15, "nERROR", Reg::STATUS, 3, false}, {16, "nINIT", Reg::CONTROL, 2, false},
      {17, "nSELIN", Reg::CONTROL, 3, true}, {18, "GND", Reg::NONE, 0, false},   {25, "GND", Reg::NONE, 0, false},
  };
  for (const Row& r : rows) {
    const pins::Pin& p = pins::pin(r.pin);
    EXPECT_EQ(p.number, r.pin);
    EXPECT_EQ(p.name, r.name) << r.pin;
    EXPECT_EQ(p.reg, r.reg) << r.pin;
    // A ground pin belongs to no register, so the 0 and false in its row are fillers and are not
    // compared.
    if (r.reg != Reg::NONE) {
      EXPECT_EQ(p.bit, r.bit) << r.pin;
      EXPECT_EQ(p.inverted, r.inverted) << r.pin;
    }
  }
  // Every register line has exactly one pin.
  int data = 0, status = 0, control = 0, ground = 0;
  // The conditional picks one of the four counters as an lvalue and the ++ lands on it. The totals
  // 8 + 5 + 4 + 8 make up the 25 pins.
  for (const pins::Pin& p : PINS)
    (p.reg == Reg::DATA ? data : p.reg == Reg::STATUS ? status : p.reg == Reg::CONTROL ? control : ground)++;
  EXPECT_EQ(data, 8);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(control, 4);
  EXPECT_EQ(ground, 8);
  // Lookup ignores case, and GND, a name several pins share, yields no pin.
  EXPECT_EQ(pins::pin_named("nack")->number, 10);
  EXPECT_EQ(pins::pin_named("GND"), nullptr);
}

// Connector levels of pins 1 … 17 for register bytes, as a string of digits.
std::string levels(const Registers& r) {
  std::string s;
  // Pin n lands at index n - 1, so D0 to D7 read lowest bit first: A5h shows as 10100101 from
  // index 1.
  for (int n = 1; n <= 17; ++n) s += static_cast<char>('0' + pins::level(pins::pin(n), r));
  return s;
}

TEST(Connector, LevelsFollowTheRegistersWithTheInvertedLines) {
  struct Case {
    Registers regs;
    const char* want;  // pins 1 … 17
  };
  const std::vector<Case> cases{
      // Data 00h, a ready printer (DFh), control 0Ch: STROBE and AUTOFD high, SELIN low.
      {{0x00, 0xDF, 0x0C}, "10000000010011110"},
      {{0xA5, 0x7F, 0x00}, "11010010111111101"},
      {{0x01, 0x87, 0x0F}, "01000000000000010"},
      {{0xFF, 0x00, 0x03}, "01111111101000001"},
  };
  // The casts make a failure print numbers; a std::uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(levels(c.regs), c.want) << int(c.regs.data) << " " << int(c.regs.status);
  // With every register bit set, a ground pin still has level 0.
  EXPECT_EQ(pins::level(pins::pin(20), {0xFF, 0xFF, 0xFF}), 0);
}

TEST(Connector, OutputsToggleOneBitAndInputsAreRefused) {
  // Control CCh has bits 6 and 7 set and bit 5 clear, so the data lines drive out and a toggle
  // that lost the upper bits would show.
  const Registers r{0x5A, 0xDF, 0xCC};
  // Pin n carries data bit n - 2: pin 2 turns 5Ah into 5Bh, pin 9 into DAh.
  for (int n = 2; n <= 9; ++n)
    EXPECT_EQ(pins::toggle(pins::pin(n), r), (pins::Write{0, static_cast<std::uint8_t>(0x5A ^ (1 << (n - 2)))}));
  // Inversion plays no part in a toggle, which flips the register bit: CCh ^ 01h = CDh.
  EXPECT_EQ(pins::toggle(pins::pin(1), r), (pins::Write{2, 0xCD}));
  EXPECT_EQ(pins::toggle(pins::pin(14), r), (pins::Write{2, 0xCE}));
  EXPECT_EQ(pins::toggle(pins::pin(16), r), (pins::Write{2, 0xC8}));
  EXPECT_EQ(pins::toggle(pins::pin(17), r), (pins::Write{2, 0xC4}));
  for (int n : {10, 11, 12, 13, 15, 18, 25}) EXPECT_FALSE(pins::toggle(pins::pin(n), r)) << n;
  // The second argument says whether the data lines read in.
  EXPECT_EQ(pins::toggle_refusal(pins::pin(10), false), pins::Refusal::INPUT);
  EXPECT_EQ(pins::toggle_refusal(pins::pin(22), false), pins::Refusal::GROUND);

  // Reading in, the data pins are inputs; the control pins still toggle.
  const Registers in{0x5A, 0xDF, 0xEC};
  EXPECT_EQ(pins::direction(pins::pin(3), true), pins::Direction::IN_OUT);
  EXPECT_EQ(pins::direction(pins::pin(3), false), pins::Direction::OUT);
  EXPECT_EQ(pins::toggle_refusal(pins::pin(3), true), pins::Refusal::DATA_INPUT);
  // No flag is passed here: the refusal comes from bit 5 of the control byte, ECh being CCh with
  // 20h added.
  EXPECT_FALSE(pins::toggle(pins::pin(3), in));
  EXPECT_EQ(pins::toggle(pins::pin(16), in), (pins::Write{2, 0xE8}));
  // Changing direction touches bit 5 alone, so the two calls undo each other.
  EXPECT_EQ(pins::set_data_input(r, true), (pins::Write{2, 0xEC}));
  EXPECT_EQ(pins::set_data_input(in, false), (pins::Write{2, 0xCC}));
}

}  // namespace
