// SPDX-License-Identifier: MIT
#include "common/numbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using platform::decimal_number;
using platform::hex_number;

// Both readers take a text and an inclusive limit and answer nullopt for whatever they refuse:
// signs, blanks, a "0x" prefix, an empty text or a value above the limit. The value counts, not
// the length, so a long run of leading zeros before 42 still passes.
TEST(Numbers, DigitsOnlyUpToTheLimit) {
  const struct {
    const char* text;
    std::uint64_t max;
    std::optional<std::uint64_t> decimal, hex;
  } cases[] = {
      {"0", 10, 0, 0},
      {"10", 10, 10, std::nullopt},  // 16 in hex is over the limit
      {"11", 10, std::nullopt, std::nullopt},
      {"007", 10, 7, 7},
      {"378", 0xFFFD, 378, 0x378},
      {"fffd", 0xFFFD, std::nullopt, 0xFFFD},
      {"FFFE", 0xFFFD, std::nullopt, std::nullopt},
      {"aBc", UINT64_MAX, std::nullopt, 0xABC},
      {"", 10, std::nullopt, std::nullopt},
      {"+1", 10, std::nullopt, std::nullopt},
      {"-1", 10, std::nullopt, std::nullopt},
      {" 1", 10, std::nullopt, std::nullopt},
      {"1 ", 10, std::nullopt, std::nullopt},
      {"0x1", 10, std::nullopt, std::nullopt},
      {"g", UINT64_MAX, std::nullopt, std::nullopt},
      {"5", 3, std::nullopt, std::nullopt},  // one digit already above the limit
      {"18446744073709551615", UINT64_MAX, UINT64_MAX, std::nullopt},
      {"18446744073709551616", UINT64_MAX, std::nullopt, std::nullopt},  // would wrap to 0
      {"00000000000000000000000042", 100, 42, 0x42},
      {"ffffffffffffffff", UINT64_MAX, std::nullopt, UINT64_MAX},
      {"10000000000000000", UINT64_MAX, 10000000000000000u, std::nullopt},
  };
  // Each text is read in both bases under the same limit. "10000000000000000" shows why that
  // matters: in decimal it fits, in hex it is 2^64, one more than UINT64_MAX.
  for (const auto& c : cases) {
    EXPECT_EQ(decimal_number(c.text, c.max), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(hex_number(c.text, c.max), c.hex) << '"' << c.text << '"';
  }
}

}  // namespace
