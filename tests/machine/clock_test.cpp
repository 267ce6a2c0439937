// SPDX-License-Identifier: MIT
// The calendar clock: UTC times as ISO 8601.
#include <gtest/gtest.h>

#include "machine/clock.hpp"

namespace {

TEST(Clock, FormatsUtcTimesAsIso8601WithMilliseconds) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {1798175167123, "2026-12-25T05:06:07.123Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::iso8601_utc(c.ms), c.text) << c.ms;
  // Now is after this code was written.
  EXPECT_GT(platform::utc_millis(), 1798000000000);
}

}  // namespace
