// SPDX-License-Identifier: MIT
// One-line text fields: TEDITOR, and EDITLONGINT for a signed 32-bit number in
// decimal, hexadecimal ("$55", "0x55", "55h") or base 2 with a trailing "/".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "windos/control.hpp"
#include "windos/hot_keys.hpp"

namespace edit {

using byte = std::uint8_t;

// The number grammar shared by the number fields and the printer-control
// window: leading blanks, an optional sign, then decimal digits (at most
// 2147483647) or hexadecimal digits fitting 32 bits (the top bit set reads
// negative) written "$55", "0x55", "0X55", "55h" or "55H"; nothing may follow.
// nullopt when invalid.
std::optional<std::int32_t> parse_longint(std::string_view text);

// Characters a number field accepts.
inline constexpr std::string_view LONGINT_CHARS = "1234567890-ABCDEFabcdef$#/xXhH";

class TEDITOR : public windos::TCONTROL {
 public:
  std::int16_t NOMER = 0;
  byte X = 0, Y = 0, COL = 0, BGR = 0, WBG = 0, COL1 = 0, BGR1 = 0, LEN = 1, MAXLEN = 0;
  std::string LINE;    // at most 255 characters
  std::string ZAPSIM;  // characters that may not be typed
  std::int16_t POZ = 1, CURS = 1;
  bool NOCHANGE = true;
  bool INST = true;
  bool ACTIV = false;
  windos::HotKeys text_entry;  // tells the window's hot keys when this field has the focus

  TEDITOR() = default;
  TEDITOR(byte X, byte Y, byte COL, byte BGR, byte WBG, byte COL1, byte BGR1,
          std::string_view text, std::string_view zapsim, byte LEN, byte MAXLEN, byte NOMER) {
    INIT(X, Y, COL, BGR, WBG, COL1, BGR1, text, zapsim, LEN, MAXLEN, NOMER);
  }
  void INIT(byte X, byte Y, byte COL, byte BGR, byte WBG, byte COL1, byte BGR1,
            std::string_view text, std::string_view zapsim, byte LEN, byte MAXLEN, byte NOMER);
  void MENEDGER() override;
  void DRAW() override;
  virtual bool NOZAP();
  virtual void CHANGE() {}
  virtual void CLICK() {}
  virtual void PRESS() {}
};

class EDITLONGINT : public TEDITOR {
 public:
  std::int32_t MIN = 0, MAX = 0, START = 0, LONG = 0;
  // The last MENEDGER beeped and took the focus back: it was left holding no
  // number in MIN … MAX.
  bool refused = false;

  EDITLONGINT() = default;
  EDITLONGINT(byte X, byte Y, byte COL, byte BGR, byte WBG, byte COL1, byte BGR1,
              std::int32_t value, std::int32_t MIN, std::int32_t MAX, byte LEN, byte NOMER) {
    INIT(X, Y, COL, BGR, WBG, COL1, BGR1, value, MIN, MAX, LEN, NOMER);
  }
  void INIT(byte X, byte Y, byte COL, byte BGR, byte WBG, byte COL1, byte BGR1,
            std::int32_t value, std::int32_t MIN, std::int32_t MAX, byte LEN, byte NOMER);
  void MENEDGER() override;
  bool NOZAP() override;
};

}  // namespace edit
