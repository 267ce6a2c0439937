// SPDX-License-Identifier: MIT
// Patterns on the port's outputs, stepped on an absolute schedule: a walking
// one, a walking zero and a binary counter on the eight data lines, and a
// square wave on one output pin.
//
// A pattern knows nothing of clocks: the caller passes its own time in
// nanoseconds (the host's, or a test's simulated ticks) and writes what
// due() hands back. Steps fall at start + n · period; a late caller gets the
// step whose time it is, not every step it missed, so the schedule never drifts.
#pragma once

#include <cstdint>
#include <optional>

#include "pins/connector.hpp"

namespace pins {

enum class PatternKind { WALKING_ONE, WALKING_ZERO, COUNTER, SQUARE };

// The rates a user may ask for: steps a second for the data-line patterns,
// full periods a second for the square wave.
inline constexpr std::uint32_t MIN_RATE_HZ = 1;
inline constexpr std::uint32_t MAX_RATE_HZ = 1000;

class Pattern {
 public:
  // A square wave drives `target`, which must be an output pin that toggles
  // with the registers as they are; the other patterns drive the data lines.
  // The rate is clamped to MIN_RATE_HZ … MAX_RATE_HZ.
  Pattern(PatternKind kind, std::uint32_t rate_hz, std::uint64_t start_ns, const Pin* target = nullptr);

  PatternKind kind() const { return kind_; }
  const Pin* target() const { return target_; }
  std::uint32_t rate_hz() const { return rate_hz_; }
  // Time between two steps: 1/rate, or half a period for the square wave.
  std::uint64_t step_ns() const { return step_ns_; }
  // When the next step falls due.
  std::uint64_t next_ns() const { return start_ns_ + next_ * step_ns_; }

  // The write of the step whose time has come by now_ns (none if none has),
  // from the registers as they are now; the steps missed since the last call
  // are skipped. The square wave changes only its own bit.
  std::optional<Write> due(std::uint64_t now_ns, const Registers& now);
  // The data byte or the pin's level (0/1) of step n.
  std::uint8_t value_of_step(std::uint64_t n) const;

  // Steps written so far, and the rate they made from the first of them to
  // the last, in the unit of rate_hz (0 before the second step): lower than
  // the rate asked for when steps were skipped.
  std::uint64_t steps_written() const { return written_; }
  double reached_hz() const;

 private:
  PatternKind kind_;
  std::uint32_t rate_hz_;
  std::uint64_t step_ns_;
  std::uint64_t start_ns_;
  const Pin* target_;
  std::uint64_t next_ = 0;     // the step that comes next
  std::uint64_t written_ = 0;  // steps written
  std::uint64_t first_ns_ = 0, last_ns_ = 0;  // when the first and the last of them were written
  int first_level_ = 0;        // the square wave's pin level before it started
};

}  // namespace pins
