// SPDX-License-Identifier: MIT
// The firmware's printer service on the registers of a table entry.
#pragma once

#include <cstdint>

#include "machine/regs.hpp"

namespace platform {

// The bits of the status the service returns in AH. STATUS_BUSY of the
// register reads 1 for a printer that is not busy, and so does PRINTER_NOT_BUSY.
inline constexpr byte PRINTER_TIME_OUT = 0x01;
inline constexpr byte PRINTER_IO_ERROR = 0x08;
inline constexpr byte PRINTER_SELECTED = 0x10;
inline constexpr byte PRINTER_OUT_OF_PAPER = 0x20;
inline constexpr byte PRINTER_ACK = 0x40;
inline constexpr byte PRINTER_NOT_BUSY = 0x80;

// AH = 0: print AL; 1: initialise; 2: status. DX = printer (0 = LPT1). AH := status.
void PRINTER_BIOS(Regs& r);
// How many calls PRINTER_BIOS has had since start, and the registers of the
// last one as given and as returned (for tests).
struct PrinterCall {
  Regs given, returned;
};
std::uint64_t printer_calls();
PrinterCall last_printer_call();

}  // namespace platform
