// SPDX-License-Identifier: MIT
// The push button, and WAITBUTTON, which shows one button and waits for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "windos/control.hpp"
#include "windos/hot_keys.hpp"
#include "windos/windows.hpp"

namespace button {

using byte = std::uint8_t;

class TBUTTON : public windos::TCONTROL {
 public:
  void* WINPTR = nullptr;
  windos::TRECT COORD{};
  byte COL = 0, WCOL = 0, ACOL = 0, TCOL = 0, BGR = 0;
  byte OATR = 0;
  std::string LINE;  // caption without its '~', at most 80 characters
  byte NCB = 0;      // position of the hot-key letter, 0 = none
  std::int16_t NOMER = 0;
  bool PRESSED = false;
  bool ACTIV = false;
  byte PK = 13;
  windos::HotKeys hot_keys;  // the hot-key letter, known to the window

  TBUTTON() = default;
  TBUTTON(byte X, byte Y, byte COL, byte ACOL, byte WCOL, byte TCOL, byte BGR,
          std::string_view caption, std::int16_t NOMER) {
    INIT(X, Y, COL, ACOL, WCOL, TCOL, BGR, caption, NOMER);
  }
  void INIT(byte X, byte Y, byte COL, byte ACOL, byte WCOL, byte TCOL, byte BGR,
            std::string_view caption, std::int16_t NOMER);
  void MENEDGER() override;
  void DRAW() override;
  virtual void CLICK() {}
  virtual void PRESSK() {}
  virtual void PRESS();
};

class TCAPTION : public TBUTTON {};

void WAITBUTTON(byte X, byte Y, byte COL, byte ACOL, byte WCOL, byte TCOL, byte BGR,
                std::string_view caption);

}  // namespace button
