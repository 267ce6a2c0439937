// SPDX-License-Identifier: MIT
// Direct port I/O: permission for a range of I/O addresses, and single byte
// reads and writes. Only on x86 processors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/system_call.hpp"

namespace platform::direct_io {

constexpr bool AVAILABLE =
#if defined(__x86_64__) || defined(__i386__)
    true;
#else
    false;
#endif

// ioperm(from, count, on); ENOSYS where the processor has no port I/O.
Result<> permit(std::uint16_t from, unsigned count, bool on);
std::uint8_t in(std::uint16_t address);
// n times the three registers from base (data, status, control), back to back.
void in_block(std::uint16_t base, std::uint8_t (*out)[3], std::size_t n);
void out(std::uint16_t address, std::uint8_t value);

}  // namespace platform::direct_io
