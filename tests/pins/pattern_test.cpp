// SPDX-License-Identifier: MIT
// Patterns stepped over simulated time: the bytes written and the schedule kept.
#include "pins/pattern.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pins::Pattern, pins::PatternKind, pins::Registers;

constexpr std::uint64_t MS = 1'000'000;

// Steps a pattern every `tick` ns for `ticks` ticks, applying each write to
// the registers; the data or control bytes written, in order.
std::vector<int> run(Pattern& p, Registers& r, std::uint64_t start, std::uint64_t tick, int ticks) {
  std::vector<int> written;
  for (int k = 0; k < ticks; ++k) {
    if (const auto w = p.due(start + static_cast<std::uint64_t>(k) * tick, r)) {
      (w->reg == 0 ? r.data : r.control) = w->value;
      written.push_back(w->value);
    }
  }
  return written;
}

TEST(Pattern, DataLinePatternsWriteTheirSequence) {
  struct Case {
    PatternKind kind;
    std::vector<int> want;
  };
  const std::vector<Case> cases{
      {PatternKind::WALKING_ONE, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02}},
      {PatternKind::WALKING_ZERO, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, 0xFE, 0xFD}},
      {PatternKind::COUNTER, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    Pattern p(c.kind, 100, 5 * MS);  // a step every 10 ms
    Registers r{0x33, 0xDF, 0x0C};
    // Ticked every millisecond: one write per step, none in between.
    EXPECT_EQ(run(p, r, 5 * MS, MS, 100), c.want);
    EXPECT_EQ(r.control, 0x0C);
  }
}

TEST(Pattern, CounterWrapsAfter255) {
  Pattern p(PatternKind::COUNTER, 1000, 0);
  Registers r;
  const std::vector<int> w = run(p, r, 0, MS, 258);
  ASSERT_EQ(w.size(), 258u);
  EXPECT_EQ(w[255], 255);
  EXPECT_EQ(w[256], 0);
  EXPECT_EQ(w[257], 1);
}

TEST(Pattern, SquareWaveTurnsOnlyItsPinOverEveryHalfPeriod) {
  // nSTROBE (inverted) at 50 Hz: a write every 10 ms, bit 0 only.
  Pattern p(PatternKind::SQUARE, 50, 0, &pins::pin(1));
  Registers r{0x00, 0xDF, 0xCC};
  EXPECT_EQ(run(p, r, 0, MS, 50), (std::vector<int>{0xCD, 0xCC, 0xCD, 0xCC, 0xCD}));
  EXPECT_DOUBLE_EQ(p.reached_hz(), 50.0);

  // D3 on the data lines: the other data bits stay as they are.
  Pattern d(PatternKind::SQUARE, 1000, 0, &pins::pin(5));
  Registers rd{0x81, 0xDF, 0x0C};
  EXPECT_EQ(run(d, rd, 0, 500'000, 4), (std::vector<int>{0x89, 0x81, 0x89, 0x81}));

  // An input pin, or a data pin while the data lines read in, is not driven.
  Pattern in(PatternKind::SQUARE, 10, 0, &pins::pin(10));
  Registers ri;
  EXPECT_TRUE(run(in, ri, 0, MS, 300).empty());
  Pattern rev(PatternKind::SQUARE, 10, 0, &pins::pin(2));
  Registers rr{0, 0, 0x2C};
  EXPECT_TRUE(run(rev, rr, 0, MS, 300).empty());
}

TEST(Pattern, ALateCallerSkipsMissedStepsAndKeepsTheSchedule) {
  Pattern p(PatternKind::COUNTER, 1000, 0);  // a step every millisecond
  Registers r;
  ASSERT_TRUE(p.due(0, r));
  EXPECT_FALSE(p.due(999'999, r));
  // 3.5 ms late: the step of that time, not the three missed ones.
  const auto late = p.due(4'500'000, r);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->value, 4);
  EXPECT_EQ(p.next_ns(), 5'000'000u);  // the next one keeps the original schedule
  EXPECT_EQ(p.steps_written(), 2u);
  // Two steps written 4.5 ms apart, three skipped between them.
  EXPECT_NEAR(p.reached_hz(), 1000.0 / 4.5, 1e-9);
}

TEST(Pattern, RateIsClampedToWhatTheHostKeeps) {
  EXPECT_EQ(Pattern(PatternKind::COUNTER, 0, 0).rate_hz(), pins::MIN_RATE_HZ);
  EXPECT_EQ(Pattern(PatternKind::COUNTER, 50'000, 0).rate_hz(), pins::MAX_RATE_HZ);
  EXPECT_EQ(Pattern(PatternKind::SQUARE, 1000, 0, &pins::pin(2)).step_ns(), 500'000u);
  EXPECT_EQ(Pattern(PatternKind::WALKING_ONE, 4, 0).step_ns(), 250'000'000u);
}

}  // namespace
