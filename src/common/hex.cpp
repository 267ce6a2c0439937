// SPDX-License-Identifier: MIT
#include "common/hex.hpp"

namespace hex {

std::string BYTETOHEX(std::uint8_t b) { return {HEXDIG[b >> 4], HEXDIG[b & 15]}; }

std::string LONGINTTOHEX(std::int32_t l) {
  // Negative values are outside the callers' domain; they are shown as their
  // 32-bit two's complement so that the loop always ends.
  auto v = static_cast<std::uint32_t>(l);
  std::string text = v == 0 ? "0" : "";
  while (v != 0) {
    text.insert(text.begin(), HEXDIG[v % 16]);
    v /= 16;
  }
  if (l >= 0 && l < 16) text.insert(text.begin(), '0');
  return text;
}

std::string BYTETOBITS(std::uint8_t b) {
  std::string bits;
  for (int bit = 7; bit >= 0; --bit) bits += ((b >> bit) & 1) ? '1' : '0';
  return bits;
}

std::uint8_t BITSTOBYTE(std::string_view s) {
  std::string padded(s);
  while (padded.size() < 8) padded.insert(padded.begin(), '0');
  unsigned value = 0, weight = 128;
  for (std::size_t i = 0; i < 8; ++i, weight /= 2)
    if (padded[i] == '1') value += weight;
  return static_cast<std::uint8_t>(value);
}

}  // namespace hex
