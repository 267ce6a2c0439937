// SPDX-License-Identifier: MIT
// A reader of the program's number texts written another way than
// parse_longint, for the fuzz targets to compare against: the text is checked
// for its shape first, then the digits are converted by std::from_chars.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fuzz_reference {

inline bool all_of(std::string_view s, bool (*pred)(char)) {
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}
inline bool decimal(char c) {
  return c >= '0' && c <= '9';
}
inline bool hexadecimal(char c) {
  return decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Leading blanks, an optional sign, then hexadecimal digits that fit in 32 bits
// ("$" or "0x"/"0X" before them, or "h"/"H" after them) or decimal digits up to
// 2147483647, nothing after; the value is the 32-bit two's complement of the
// magnitude, negated for '-'.
inline std::optional<std::int32_t> number(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  bool hex = true;
  if (text.starts_with('$'))
    text.remove_prefix(1);
  else if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X")))
    text.remove_prefix(2);
  else if (text.size() > 1 && (text.ends_with('h') || text.ends_with('H')))
    text.remove_suffix(1);
  else
    hex = false;
  if (text.empty() || !all_of(text, hex ? hexadecimal : decimal)) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;  // too long for 64 bits
  if (magnitude > (hex ? 0xFFFFFFFFull : 2147483647ull)) return std::nullopt;
  const std::int64_t as_32 =
      static_cast<std::int64_t>(magnitude) - (magnitude > 0x7FFFFFFF ? (1ll << 32) : 0);
  std::int64_t value = negative ? -as_32 : as_32;
  if (value > 2147483647) value -= 1ll << 32;  // -(-2^31) wraps to itself
  return static_cast<std::int32_t>(value);
}

}  // namespace fuzz_reference
