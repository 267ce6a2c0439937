// SPDX-License-Identifier: MIT
// The parallel port: the selected port, its base address and its three registers.
#pragma once

#include <cstdint>

namespace lpt {

using byte = std::uint8_t;
using word = std::uint16_t;

// The selected port (1 or 2) and its base I/O address, set at start-up.
inline byte PORT_NOMER = 1;
inline word PORT_ADRES = 0;

word GET_LPT_ADRESS(byte n);  // word n of the port base table; 0 = no such port

byte GET_LPT_LINES(word adr);  // data register
byte GET_LPT_SOST(word adr);   // status register
byte GET_LPT_UPR(word adr);    // control register
void SET_LPT_LINES(word adr, byte b);
void SET_LPT_SOST(word adr, byte b);
void SET_LPT_UPR(word adr, byte b);

// Raises (true) or drops nSTROBE's bit in control, the caller's copy of the
// control register, and writes that copy to the port at adr.
void set_strobe(word adr, byte& control, bool raised);

void SETBIT(byte& b, byte bit, bool value);
bool GETBIT(byte b, byte bit);

}  // namespace lpt
