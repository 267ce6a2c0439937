// SPDX-License-Identifier: MIT
// Numbers read from text the user or the system wrote: digits only (no sign,
// no blanks, no base prefix), at most max; nullopt otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

std::optional<std::uint64_t> decimal_number(std::string_view text, std::uint64_t max);
// Either case of the letters.
std::optional<std::uint64_t> hex_number(std::string_view text, std::uint64_t max);

}  // namespace platform
