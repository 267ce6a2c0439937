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

TEST(RegisterMap, ConnectorLevelsAndTheLoopbackPlug) {
  // All register bits 0: the inverted lines are high on the connector.
  EXPECT_EQ(line_level(line("BUSY"), 0x00, 0x00), 1);
  EXPECT_EQ(line_level(line("nSTROBE"), 0x00, 0x00), 1);
  EXPECT_EQ(line_level(line("nINIT"), 0x00, 0x00), 0);
  EXPECT_EQ(line_level(line("nACK"), STATUS_ACK, 0x00), 1);
  EXPECT_EQ(line_level(line("nSELIN"), 0x00, CONTROL_SELECT_IN), 0);
  // Data bits 0 … 4 come back on status bits 3 … 7, BUSY inverted, bits 2 … 0 set.
  const std::pair<int, int> loop[] = {{0x00, 0x87}, {0x1F, 0x7F}, {0x01, 0x8F}, {0x10, 0x07}, {0xE0, 0x87}};
  for (const auto& [data, status] : loop)
    EXPECT_EQ(loopback_status(static_cast<std::uint8_t>(data)), status) << "data " << data;
}

}  // namespace
