// SPDX-License-Identifier: MIT
#include "pins/pattern.hpp"

#include <algorithm>

namespace pins {

// step_ns_ divides by the clamped rate_hz_, so rate_hz_ must stay declared before it. At 1000 Hz a
// step lasts 1,000,000 ns, or 500,000 ns for SQUARE.
Pattern::Pattern(PatternKind kind, std::uint32_t rate_hz, std::uint64_t start_ns, const Pin* target)
    : kind_(kind),
      rate_hz_(std::clamp(rate_hz, MIN_RATE_HZ, MAX_RATE_HZ)),
      step_ns_(1'000'000'000ULL / (kind == PatternKind::SQUARE ? 2ULL * rate_hz_ : rate_hz_)),
      start_ns_(start_ns),
      target_(kind == PatternKind::SQUARE ? target : nullptr) {}

std::uint8_t Pattern::value_of_step(std::uint64_t n) const {
  const auto one = static_cast<std::uint8_t>(1U << (n % 8));
  switch (kind_) {
    case PatternKind::WALKING_ONE: return one;
    case PatternKind::WALKING_ZERO: return static_cast<std::uint8_t>(~one);
    case PatternKind::COUNTER: return static_cast<std::uint8_t>(n);
    case PatternKind::SQUARE: break;
  }
  // The first step turns the pin over; every step after turns it again.
  return static_cast<std::uint8_t>((first_level_ ^ 1 ^ static_cast<int>(n & 1)) & 1);
}

std::optional<Write> Pattern::due(std::uint64_t now_ns, const Registers& now) {
  if (now_ns < next_ns()) return std::nullopt;
  // With a 1,000,000 ns step, start 0 and now 3,500,000, n is 3 and unwritten earlier steps are
  // dropped. The check above keeps the unsigned subtraction from wrapping.
  const std::uint64_t n = (now_ns - start_ns_) / step_ns_;
  if (kind_ == PatternKind::SQUARE && written_ == 0) {
    // Returning before next_ and written_ change leaves the step due, so a later call tries again.
    if (target_ == nullptr || !toggle(*target_, now)) return std::nullopt;
    first_level_ = level(*target_, now);
  }
  next_ = n + 1;
  if (written_++ == 0) first_ns_ = now_ns;
  last_ns_ = now_ns;
  if (kind_ != PatternKind::SQUARE) return Write{register_map::DATA, value_of_step(n)};
  const int want = value_of_step(n);
  const auto mask = target_->mask();
  const std::uint8_t old = now.byte(target_->reg);
  // Turns the wanted level back into a register bit: level 1 on an inverted pin needs a 0 bit.
  const bool bit_set = (want ^ static_cast<int>(target_->inverted)) != 0;
  return Write{target_->reg_offset(), static_cast<std::uint8_t>(bit_set ? old | mask : old & ~mask)};
}

double Pattern::reached_hz() const {
  if (written_ < 2 || last_ns_ == first_ns_) return 0;
  const double seconds = static_cast<double>(last_ns_ - first_ns_) / 1e9;
  // Intervals, not writes, are counted: 11 writes over one second give 10 steps a second, or 5
  // periods for SQUARE.
  const double steps = static_cast<double>(written_ - 1);
  return kind_ == PatternKind::SQUARE ? steps / 2 / seconds : steps / seconds;
}

}  // namespace pins
