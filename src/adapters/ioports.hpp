// SPDX-License-Identifier: MIT
// What the kernel's list of I/O port ranges (/proc/ioports) says of the three
// registers that direct I/O would reach: nobody's, a parallel port's (the
// parport_pc driver's), or another device's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/register_map.hpp"

namespace platform {

struct IoRange {
  unsigned from = 0, to = 0;  // inclusive
  unsigned depth = 0;         // nesting, from the indentation
  std::string name;
  std::string span;           // as the list writes it: "0060" (one address), "0378-037a"
};

// The ranges of a /proc/ioports text; lines that are not "FROM-TO : NAME" are skipped.
std::vector<IoRange> parse_ioports(std::string_view text);

struct IoPortsCheck {
  enum class Verdict {
    Unlisted,  // no device has the range (no driver for it is loaded)
    Parport,   // a parallel port's driver has it
    Other,     // another device has it: refused
    Hidden,    // the list shows no addresses (they read 0 without CAP_SYS_ADMIN)
  };
  Verdict verdict = Verdict::Unlisted;
  std::string owner;  // the device, as the list names it ("keyboard", "parport0")
  std::string where;  // its range as the list gives it ("0060", "0378-037a")
};

// For the count registers from base: the device of the innermost range that
// holds each (a bus window such as "PCI Bus 0000:00" holds no device); another
// device's wins over a parallel port's, which wins over none.
IoPortsCheck check_io_range(const std::vector<IoRange>& ranges, std::uint16_t base, unsigned count = register_map::REGISTERS);

}  // namespace platform
