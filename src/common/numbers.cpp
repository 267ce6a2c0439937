// SPDX-License-Identifier: MIT
#include "common/numbers.hpp"

namespace platform {

namespace {

// Letters up to F get a value whatever the base, and the last test rejects those too large for it:
// 'A' gives 10, which base 10 turns into -1.
int digit_value(char c, unsigned base) {
  int v = 16;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < static_cast<int>(base) ? v : -1;
}

// With base 16 and max 255, "FF" passes, since 15 is not above (255 - 15) / 16, while "100" fails
// at its last digit, 16 being above 15.
std::optional<std::uint64_t> number(std::string_view text, unsigned base, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    const int d = digit_value(c, base);
    // Checked before the step, so that no length of text can wrap v around.
    if (d < 0 || static_cast<std::uint64_t>(d) > max || v > (max - static_cast<std::uint64_t>(d)) / base)
      return std::nullopt;
    v = v * base + static_cast<std::uint64_t>(d);
  }
  return v;
}

}  // namespace

std::optional<std::uint64_t> decimal_number(std::string_view text, std::uint64_t max) {
  return number(text, 10, max);
}

std::optional<std::uint64_t> hex_number(std::string_view text, std::uint64_t max) {
  return number(text, 16, max);
}

}  // namespace platform
