// SPDX-License-Identifier: MIT
// Horizontal and vertical scroll bars, driven by the mouse.
#pragma once

#include <array>
#include <cstdint>

#include "windos/control.hpp"

namespace scroll {

using byte = std::uint8_t;

// Track fg/bg, arrow fg/bg, thumb fg/bg; shared by every bar drawn.
inline std::array<byte, 6> COLORS{15, 1, 1, 15, 1, 15};
// Track, thumb, left, right, up, down.
inline std::array<byte, 6> CHARS{177, 254, 17, 16, 30, 31};

// The unit's start-up: COLORS and CHARS to their initial values.
void initialise();

// Thumb cell 1 … LEN for a position.
byte thumb_pos(std::int32_t TEK, std::int32_t FULL, byte LEN);

class TH_SCROLL : public windos::TCONTROL {
 public:
  bool ACTIV = false;
  bool DEACTM = false;
  std::int32_t FULL = 1;
  std::int32_t TEK = 0;
  std::int32_t OLDTEK = 0;
  byte X = 0, Y = 0, LEN = 1;
  std::int16_t NOMER = 0;

  TH_SCROLL() = default;
  TH_SCROLL(byte X, byte Y, byte LEN, std::int32_t FULL, std::int32_t TEK, std::int16_t NOMER) {
    INIT(X, Y, LEN, FULL, TEK, NOMER);
  }
  void INIT(byte X, byte Y, byte LEN, std::int32_t FULL, std::int32_t TEK, std::int16_t NOMER);
  void MENEDGER() override;
  void DRAW() override;
  virtual std::int32_t GETTEK() const { return TEK; }
  virtual void SETTEK(std::int32_t V);
  virtual void PRESS() {}
  virtual void CHANGE() {}
};

class TV_SCROLL : public TH_SCROLL {
 public:
  TV_SCROLL() = default;
  TV_SCROLL(byte X, byte Y, byte LEN, std::int32_t FULL, std::int32_t TEK, std::int16_t NOMER) {
    INIT(X, Y, LEN, FULL, TEK, NOMER);
  }
  void INIT(byte X, byte Y, byte LEN, std::int32_t FULL, std::int32_t TEK, std::int16_t NOMER);
  void MENEDGER() override;
  void DRAW() override;
  void PRESS() override {}
  void CHANGE() override {}
};

}  // namespace scroll
