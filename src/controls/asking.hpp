// SPDX-License-Identifier: MIT
// The selection list: items placed anywhere on the screen, one of them current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/text.hpp"
#include "windos/control.hpp"
#include "windos/hot_keys.hpp"

namespace asking {

using byte = std::uint8_t;
using word = std::uint16_t;

struct IP {
  byte X = 0, Y = 0;
  byte NCB = 0;
  std::string LINE;  // at most 80 characters, '~' removed
  std::string HELP;  // at most 80 characters
  bool CHECK = false;
};

// An item as a window's menu table states it: the caption, with its '~'
// hot-key marker, and the help line shown while the item is current.
struct MenuItem {
  catalogue::Text caption;
  catalogue::Text help;
};

class TASK : public windos::TCONTROL {
 public:
  std::int16_t NOMER = 0;
  std::int16_t MSG = 0;
  std::int16_t TEK = 1;
  std::int16_t MAX = 0;
  byte COL = 0, BGR = 0, ACOL = 0, WCOL = 0, WBGR = 0;
  bool ACTIV = false;
  byte PK = 13;
  std::vector<IP> ITEMS;  // ITEMS[i - 1] is item i

  TASK() = default;
  TASK(word MAX, byte COL, byte BGR, byte ACOL, byte WCOL, byte WBGR, std::int16_t MSG,
       std::int16_t NOMER) {
    INIT(MAX, COL, BGR, ACOL, WCOL, WBGR, MSG, NOMER);
  }
  void INIT(word MAX, byte COL, byte BGR, byte ACOL, byte WCOL, byte WBGR, std::int16_t MSG,
            std::int16_t NOMER);
  void CLOSE() override;
  void MENEDGER() override;
  void DRAW() override;
  virtual void SETASK(byte X, byte Y, std::string_view text, std::string_view help, word I);
  virtual void DRAWITEM(word I);
  virtual word TESTITEM();
  virtual std::int16_t GETITEM() { return TEK; }
  virtual void CHANGE();
  virtual void CLICK() {}
  virtual void PRESSK() {}

  // The items' hot-key letters, known to the window.
  windos::HotKeys hot_keys;

  // Kind of the last hit found by TESTITEM: 0 none, 1 mouse with the left
  // button down, 2 keyboard choice, 3 another key, 4 mouse release.
  word HITKIND = 0;
};

class TCHECKBOX : public TASK {};
class TRADIOBOX : public TASK {};

}  // namespace asking
