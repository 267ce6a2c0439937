// SPDX-License-Identifier: MIT
// Framed windows with a title, a close mark and an optional shadow, over saved
// screen areas. Windows nest as a stack and close explicitly with CLOSEW.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windos/cells.hpp"
#include "windos/control.hpp"

namespace windos {

struct TRECT {
  std::int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// A saved screen area: one word per cell (character, then attribute), row by row.
using BUF = std::vector<word>;
using PBUF = std::unique_ptr<BUF>;

PBUF SAVEWINDOW(byte X1, byte Y1, byte X2, byte Y2);
void RESTOREWINDOW(byte X1, byte Y1, byte X2, byte Y2, PBUF& P);  // writes P back and frees it

// Frame styles 1 … 7 (index 0 unused): top-left, top-right, bottom-left,
// bottom-right, left, right, top, bottom.
extern const std::array<std::array<byte, 8>, 8> RAMKAM;
inline byte RAMKAT = 1;

class TWIND : public TCONTROL {
 public:
  TRECT COORD{};
  TRECT OCOORD{};
  byte O_ATTR = 0;
  byte COL = 0, BG = 0;
  byte COLN = 0, BGN = 0, COLMB = 0;
  std::string NAME;
  byte NR = 0;
  byte CURSX = 1, CURSY = 1;

  void OPEN(byte X1, byte Y1, byte X2, byte Y2, byte FC, byte BC, std::string_view title,
            byte ignored);
  void RAMKA(byte T, byte FC, byte BC);
  void GOTOW();
  bool TESTCLOSE() const;
  virtual void CLOSEW();
};

class TWINWD : public TWIND {
 public:
  bool TEN = false;
  PBUF B;

  void OPEN(byte X1, byte Y1, byte X2, byte Y2, byte FC, byte BC, std::string_view title,
            byte ignored, bool S);
  void CLOSEW() override;
};

// Watches the window stack (the monkey test): called with opening = true as
// OPEN starts, before anything is saved or drawn, and with false as CLOSEW ends,
// after the saved area is back. Null in the program.
using WindowWatch = void (*)(const TWINWD& window, bool opening);
inline WindowWatch watch_windows = nullptr;

}  // namespace windos
