// SPDX-License-Identifier: MIT
#include "port/lpt.hpp"

#include "common/register_map.hpp"
#include "machine/machine.hpp"

namespace lpt {

// Port access here is a base address plus a register offset passed to platform::PORT_IN or
// PORT_OUT, while the bit helpers change only a byte in memory, so a changed bit takes effect once
// that byte is written out, as set_strobe does.
word GET_LPT_ADRESS(byte n) { return platform::LPT_BASE_TABLE(n); }

byte GET_LPT_LINES(word adr) { return platform::PORT_IN(static_cast<word>(adr + register_map::DATA)); }
byte GET_LPT_SOST(word adr) { return platform::PORT_IN(static_cast<word>(adr + register_map::STATUS)); }
byte GET_LPT_UPR(word adr) { return platform::PORT_IN(static_cast<word>(adr + register_map::CONTROL)); }
void SET_LPT_LINES(word adr, byte b) { platform::PORT_OUT(static_cast<word>(adr + register_map::DATA), b); }
void SET_LPT_SOST(word adr, byte b) { platform::PORT_OUT(static_cast<word>(adr + register_map::STATUS), b); }
void SET_LPT_UPR(word adr, byte b) { platform::PORT_OUT(static_cast<word>(adr + register_map::CONTROL), b); }

void set_strobe(word adr, byte& control, bool raised) {
  // The other control bits come from the caller's copy, not from the port, so a stale copy would
  // overwrite them.
  SETBIT(control, register_map::bit::STROBE, raised);
  SET_LPT_UPR(adr, control);
}

// The mask is built by doubling from 1; bit numbers above 7 give an empty mask.
static byte mask_of(byte bit) {
  unsigned mask = 1;
  for (byte i = 0; i < bit; ++i) mask *= 2;
  // Bit 3 gives 8; bit 8 gives 256, which the cast cuts to 0.
  return static_cast<byte>(mask);
}

void SETBIT(byte& b, byte bit, bool value) {
  const byte mask = mask_of(bit);
  // With bit 3, 0x05 becomes 0x0D when set and 0x0D becomes 0x05 when cleared; an empty mask
  // leaves b unchanged.
  b = value ? static_cast<byte>(b | mask) : static_cast<byte>(b & ~mask);
}

// A bit number above 7 reads as false.
bool GETBIT(byte b, byte bit) { return (b & mask_of(bit)) != 0; }

}  // namespace lpt
