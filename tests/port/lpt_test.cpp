// SPDX-License-Identifier: MIT
#include "adapters/ports.hpp"
#include "port/lpt.hpp"

#include <gtest/gtest.h>

#include "adapters/simulated.hpp"
#include "support/rig.hpp"

namespace {

// Checks the parallel-port helpers at two levels: bit functions on plain bytes, then register
// calls addressed by a port's base and answered by the simulated devices of a rig. The register
// tests build their own rig first, and some cast an adapter to its simulated type to compare what
// was written with what the device holds.
TEST(Lpt, SetBitChangesOnlyThatBit) {
  const struct {
    std::uint8_t before;
    std::uint8_t bit;
    bool value;
    std::uint8_t after;
  } cases[] = {
      {0x00, 0, true, 0x01},  {0x00, 7, true, 0x80}, {0xFF, 3, false, 0xF7},
      {0x0C, 2, false, 0x08}, {0x0C, 0, true, 0x0D}, {0x01, 0, true, 0x01},  // already set
      {0x00, 5, false, 0x00},                                                // already clear
      {0xA5, 6, true, 0xE5},
  };
  for (const auto& c : cases) {
    std::uint8_t b = c.before;
    lpt::SETBIT(b, c.bit, c.value);
    EXPECT_EQ(b, c.after) << std::hex << int(c.before) << " bit " << int(c.bit);
  }
}

TEST(Lpt, GetBitReadsEachBit) {
  const std::uint8_t b = 0xA5;  // 1010 0101
  // Indexed by bit number, so it runs from the right end of the binary form above: expected[0] is
  // the rightmost 1.
  const bool expected[8] = {true, false, true, false, false, true, false, true};
  for (std::uint8_t bit = 0; bit < 8; ++bit)
    EXPECT_EQ(lpt::GETBIT(b, bit), expected[bit]) << int(bit);
}

TEST(Lpt, BitNumbersAboveSevenTouchNothing) {
  // Bit 0 is clear and bit 1 set, so numbers wrapped modulo 8 would show: 8 taken as 0 gives 0x5B,
  // then 9 taken as 1 gives 0x59.
  std::uint8_t b = 0x5A;
  lpt::SETBIT(b, 8, true);
  lpt::SETBIT(b, 9, false);
  EXPECT_EQ(b, 0x5A);
  EXPECT_FALSE(lpt::GETBIT(0xFF, 8));
}

TEST(Lpt, TableAddressesOfTheDefaultMachine) {
  rig::Rig r;
  const struct {
    std::uint8_t n;
    std::uint16_t adr;
  } cases[] = {{1, 0x378}, {2, 0x278}, {3, 0}, {4, 0}};
  for (const auto& c : cases) EXPECT_EQ(lpt::GET_LPT_ADRESS(c.n), c.adr) << int(c.n);
}

TEST(Lpt, SecondPortMissingOnAOnePortMachine) {
  platform::Config cfg = platform::default_config();
  // The array counts from 0, so this is port 2; it must be set before the rig is built from cfg.
  cfg.lpt[1] = *platform::parse_adapter("absent");
  rig::Rig r(cfg);
  EXPECT_EQ(lpt::GET_LPT_ADRESS(2), 0);
}

TEST(Lpt, RegisterOperationsReachTheirOffsets) {
  rig::Rig r;
  auto& a = dynamic_cast<platform::SimAdapter&>(r.lpt(2));  // loopback at 278h
  lpt::SET_LPT_LINES(0x278, 0x15);
  lpt::SET_LPT_UPR(0x278, 0x0A);
  lpt::SET_LPT_SOST(0x278, 0x00);  // ignored by the adapter
  EXPECT_EQ(a.data(), 0x15);
  EXPECT_EQ(a.control(), 0x0A);
  EXPECT_EQ(lpt::GET_LPT_LINES(0x278), 0x15);
  EXPECT_EQ(lpt::GET_LPT_UPR(0x278), 0x0A);
  // 0x9F is BUSY 0x80 (inverted in the register), SLCT 0x10, nERROR 0x08 and the low three bits
  // 0x07.
  EXPECT_EQ(lpt::GET_LPT_SOST(0x278), 0x9F);  // D0 on nERROR, the control lines on SLCT, PE, nACK, BUSY
}

// The helper changes only nSTROBE's bit of the caller's copy and writes the
// copy: a raise after a drop latches the data byte in the printer.
TEST(Lpt, StrobeHelperRaisesAndDropsOnlyStrobe) {
  rig::Rig r;
  auto& printer = dynamic_cast<platform::SimPrinter&>(r.lpt(1));
  // The data must be on the lines before the strobe rises, as the rise latches it.
  lpt::SET_LPT_LINES(0x378, 'A');
  std::uint8_t control = 0x0C;
  lpt::set_strobe(0x378, control, true);
  EXPECT_EQ(control, 0x0D);
  EXPECT_EQ(printer.control(), 0x0D);
  lpt::set_strobe(0x378, control, false);
  EXPECT_EQ(control, 0x0C);
  EXPECT_EQ(printer.control(), 0x0C);
  EXPECT_EQ(printer.received(), "A");
}

TEST(Lpt, EachRegisterOperationIsOneBusCycle) {
  rig::Rig r;
  // Taken after the rig is built, so only the six calls below count, at one microsecond each.
  const auto before = platform::bus_micros();
  lpt::GET_LPT_LINES(0x378);
  lpt::GET_LPT_SOST(0x378);
  lpt::GET_LPT_UPR(0x378);
  lpt::SET_LPT_LINES(0x378, 1);
  lpt::SET_LPT_SOST(0x378, 1);
  lpt::SET_LPT_UPR(0x378, 0x0C);
  EXPECT_EQ(platform::bus_micros() - before, 6u);
}

}  // namespace
