// SPDX-License-Identifier: MIT
#include "common/register_map.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using namespace register_map;

// The nine lines cover status bits 3 … 7 and control bits 0 … 3, each once,
// on nine distinct pins; exactly BUSY, nSTROBE, nAUTOFD and nSELIN are inverted.
TEST(RegisterMap, NineLinesEachBitOnceAndTheInvertedOnes) {
  std::set<std::pair<bool, int>> bits;
  std::set<int> pins;
  std::set<std::string> inverted;
  for (const Line& l : LINES) {
    bits.insert({l.in_status, l.bit});
    pins.insert(l.pin);
    if (l.inverted) inverted.insert(std::string(l.name));
    EXPECT_EQ(&line(l.name), &l);
  }
  EXPECT_EQ(bits, (std::set<std::pair<bool, int>>{{true, 3}, {true, 4}, {true, 5}, {true, 6}, {true, 7},
                                                   {false, 0}, {false, 1}, {false, 2}, {false, 3}}));
  EXPECT_EQ(pins.size(), 9U);
  EXPECT_EQ(inverted, (std::set<std::string>{"BUSY", "nSTROBE", "nAUTOFD", "nSELIN"}));
  EXPECT_EQ(STATUS_INVERTED, 0x80);
  EXPECT_EQ(CONTROL_INVERTED, 0x0B);
}

// The groups derived from the bit numbers: the lines of each register, the
// bits without a line, and each line's mask inside its register's group.
TEST(RegisterMap, DerivedGroupsMatchTheHardware) {
  EXPECT_EQ(STATUS_LINES, 0xF8);
  EXPECT_EQ(STATUS_UNUSED, 0x07);
  EXPECT_EQ(CONTROL_LINES, 0x0F);
  EXPECT_EQ(CONTROL_UNUSED, 0xC0);
  EXPECT_EQ(CONTROL_IRQ | CONTROL_REVERSE, 0x30);
  EXPECT_EQ(CONTROL_AT_RESET, 0x0C);
  EXPECT_EQ(LAST_BASE, 0xFFFDU);
  for (const Line& l : LINES) {
    EXPECT_EQ(l.mask() & (l.in_status ? STATUS_LINES : CONTROL_LINES), l.mask()) << l.name;
    EXPECT_EQ(l.reg(), l.in_status ? STATUS : CONTROL) << l.name;
  }
}

TEST(RegisterMap, ConnectorLevelsAndTheLoopbackPlug) {
  // All register bits 0: the inverted lines are high on the connector.
  EXPECT_EQ(line_level(line("BUSY"), 0x00, 0x00), 1);
  EXPECT_EQ(line_level(line("nSTROBE"), 0x00, 0x00), 1);
  EXPECT_EQ(line_level(line("nINIT"), 0x00, 0x00), 0);
  EXPECT_EQ(line_level(line("nACK"), STATUS_ACK, 0x00), 1);
  EXPECT_EQ(line_level(line("nSELIN"), 0x00, CONTROL_SELECT_IN), 0);
  // The plug's five wires: D0 to nERROR, the four control lines to SLCT, PE, nACK, BUSY.
  struct Loop {
    int data, control, status;
  };
  const Loop loop[] = {{0x00, 0x0C, 0xF7}, {0x01, 0x0C, 0xFF}, {0xFE, 0x00, 0x37},
                       {0x00, 0x0F, 0xC7}, {0x01, 0x03, 0x0F}, {0x00, 0x2C, 0xFF}};  // 2Ch: D0 not driven
  for (const auto& [data, control, status] : loop)
    EXPECT_EQ(loopback_status(static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(control)), status)
        << "data " << data << " control " << control;
}

// Names in any letter case find their line; the data lines are pins 2 … 9;
// with_level and level agree on every line, inverted or not.
TEST(RegisterMap, PortLinesByNameWithTheirLevels) {
  const std::pair<const char*, const char*> names[] = {
      {"nack", "nACK"}, {"BUSY", "BUSY"}, {"NSTROBE", "nSTROBE"}, {"d0", "D0"}, {"D7", "D7"}};
  for (const auto& [given, found] : names) {
    const auto i = find_line(given);
    ASSERT_TRUE(i) << given;
    EXPECT_EQ(PORT_LINES[*i].name, found);
  }
  for (const char* bad : {"", "D8", "n", "ACK", "nACKX", "D"}) EXPECT_FALSE(find_line(bad)) << bad;
  EXPECT_EQ(PORT_LINES[*find_line("D0")].pin, 2);
  EXPECT_EQ(PORT_LINES[*find_line("D7")].pin, 9);
  EXPECT_EQ(*find_line("nACK"), 1U);  // the index of LINES, as --trigger counts
  for (const PortLine& l : PORT_LINES) {
    for (int level : {0, 1}) {
      const std::uint8_t v = l.with_level(0x5A, level);
      EXPECT_EQ(v & ~l.mask(), 0x5A & ~l.mask()) << l.name;  // the other bits are kept
      const std::uint8_t data = l.reg == DATA ? v : 0, status = l.reg == STATUS ? v : 0,
                         control = l.reg == CONTROL ? v : 0;
      EXPECT_EQ(l.level(data, status, control), level) << l.name;
    }
  }
  // nSTROBE low on the connector is control bit 0 set; nINIT low is bit 2 clear.
  EXPECT_EQ(PORT_LINES[*find_line("nSTROBE")].with_level(0x0C, 0), 0x0D);
  EXPECT_EQ(PORT_LINES[*find_line("nINIT")].with_level(0x0C, 0), 0x08);
  EXPECT_EQ(PORT_LINES[*find_line("nINIT")].active_level(), 0);
  EXPECT_EQ(PORT_LINES[*find_line("D3")].active_level(), 1);
  EXPECT_TRUE(PORT_LINES[*find_line("PE")].input());
  EXPECT_FALSE(PORT_LINES[*find_line("nSELIN")].input());
}

}  // namespace
