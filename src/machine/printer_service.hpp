// The firmware's printer service on the registers of a table entry.
#pragma once

#include <cstdint>

#include "machine/regs.hpp"

namespace platform {

// AH = 0: print AL; 1: initialise; 2: status. DX = printer (0 = LPT1). AH := status.
void PRINTER_BIOS(Regs& r);
// How many calls PRINTER_BIOS has had since start, and the registers of the
// last one as given and as returned (for tests).
struct PrinterCall {
  Regs given, returned;
};
std::uint64_t PRINTER_CALLS();
PrinterCall LAST_PRINTER_CALL();

}  // namespace platform
