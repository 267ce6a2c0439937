// SPDX-License-Identifier: MIT
// Register values as text: hexadecimal and base-2 digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hex {

inline constexpr char HEXDIG[] = "0123456789ABCDEF";

std::string BYTETOHEX(std::uint8_t b);        // always two digits: 10 → "0A"
std::string LONGINTTOHEX(std::int32_t l);     // no leading zeros, but 0 … 15 get one: 5 → "05"
std::string BYTETOBITS(std::uint8_t b);       // eight digits, bit 7 first
std::uint8_t BITSTOBYTE(std::string_view s);  // "101" → 5; only '1' counts, past 8 characters ignored

}  // namespace hex
