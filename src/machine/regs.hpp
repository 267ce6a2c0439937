// SPDX-License-Identifier: MIT
// The bytes and words of the machine, and the register set its firmware and
// driver calls take.
#pragma once

#include <cstdint>

namespace platform {

using byte = std::uint8_t;
using word = std::uint16_t;

// Register set of a firmware or driver call.
struct Regs {
  word AX = 0, BX = 0, CX = 0, DX = 0;
  byte AH() const { return static_cast<byte>(AX >> 8); }
  byte AL() const { return static_cast<byte>(AX); }
  byte BH() const { return static_cast<byte>(BX >> 8); }
  byte BL() const { return static_cast<byte>(BX); }
  byte CH() const { return static_cast<byte>(CX >> 8); }
  byte CL() const { return static_cast<byte>(CX); }
  byte DH() const { return static_cast<byte>(DX >> 8); }
  byte DL() const { return static_cast<byte>(DX); }
  void setAH(byte v) { AX = static_cast<word>((AX & 0x00FF) | (v << 8)); }
  void setAL(byte v) { AX = static_cast<word>((AX & 0xFF00) | v); }
  void setBH(byte v) { BX = static_cast<word>((BX & 0x00FF) | (v << 8)); }
  void setBL(byte v) { BX = static_cast<word>((BX & 0xFF00) | v); }
  void setCH(byte v) { CX = static_cast<word>((CX & 0x00FF) | (v << 8)); }
  void setCL(byte v) { CX = static_cast<word>((CX & 0xFF00) | v); }
  void setDH(byte v) { DX = static_cast<word>((DX & 0x00FF) | (v << 8)); }
  void setDL(byte v) { DX = static_cast<word>((DX & 0xFF00) | v); }
};

}  // namespace platform
