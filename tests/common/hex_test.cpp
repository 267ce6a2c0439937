// SPDX-License-Identifier: MIT
#include "common/hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixed tables pin down the byte, long and bit-string conversions, and a last pass sends all 256
// byte values there and back. Failing bytes are printed through int, since a std::uint8_t would be
// streamed as a character.
TEST(Hex, ByteToHexAlwaysTwoUpperCaseDigits) {
  const struct {
    std::uint8_t in;
    const char* out;
  } cases[] = {
      {0, "00"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {0x9C, "9C"}, {255, "FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex::BYTETOHEX(c.in), c.out) << int(c.in);
}

// Two digits are a minimum, not a step: 5 gives "05", yet 256 gives "100" with no zero added to
// make the length even.
TEST(Hex, LongIntToHexPadsOnlyBelowSixteen) {
  const struct {
    std::int32_t in;
    const char* out;
  } cases[] = {
      {0, "00"},
      {5, "05"},
      {15, "0F"},
      {16, "10"},
      {255, "FF"},
      {256, "100"},
      {888, "378"},
      {956, "3BC"},
      {0x2BC, "2BC"},
      {65535, "FFFF"},
      {0x7FFFFFFF, "7FFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex::LONGINTTOHEX(c.in), c.out) << c.in;
}

TEST(Hex, LongIntToHexNegativeEnds) {
  EXPECT_EQ(hex::LONGINTTOHEX(-1), "FFFFFFFF");
}

TEST(Hex, ByteToBitsBitSevenFirst) {
  const struct {
    std::uint8_t in;
    const char* out;
  } cases[] = {
      {0, "00000000"}, {5, "00000101"}, {128, "10000000"}, {0xA5, "10100101"}, {255, "11111111"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex::BYTETOBITS(c.in), c.out) << int(c.in);
}

// Short strings are right-aligned: "101" is 5, not 0xA0. With nine characters only the first eight
// count, so "000000011" is 1, not 3.
TEST(Hex, BitsToByte) {
  const struct {
    const char* in;
    std::uint8_t out;
  } cases[] = {
      {"", 0},           {"1", 1},           {"101", 5},
      {"12", 2},                              // anything but '1' counts as 0
      {"11111111", 255}, {"111111110", 255},  // the ninth character is ignored
      {"000000011", 1},  {"10000000", 128},  {"x1y1", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(hex::BITSTOBYTE(c.in), c.out) << '"' << c.in << '"';
}

TEST(Hex, BitsRoundTrip) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    ASSERT_EQ(hex::BITSTOBYTE(hex::BYTETOBITS(b)), b);
  }
}

}  // namespace
