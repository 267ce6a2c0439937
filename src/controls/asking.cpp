// SPDX-License-Identifier: MIT
#include "controls/asking.hpp"

#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace asking {

// Lays out MAX_ blank items, so it has to run before SETASK, which fills only slots that exist.
// The list starts active when akm::ACTIVNOMER already equals its NOMER.
void TASK::INIT(word MAX_, byte COL_, byte BGR_, byte ACOL_, byte WCOL_, byte WBGR_,
                std::int16_t MSG_, std::int16_t NOMER_) {
  // MAX is kept as a signed 16-bit number, where a larger count would turn negative.
  if (MAX_ > 32767) MAX_ = 32767;
  MAX = static_cast<std::int16_t>(MAX_);
  COL = COL_;
  BGR = BGR_;
  ACOL = ACOL_;
  WCOL = WCOL_;
  WBGR = WBGR_;
  MSG = MSG_;
  NOMER = NOMER_;
  ITEMS.assign(MAX_, IP{});
  hot_keys.set_letters({});
  TEK = 1;
  PK = 13;
  ACTIV = NOMER == akm::ACTIVNOMER;
}

void TASK::CLOSE() {
  ITEMS.clear();
  ITEMS.shrink_to_fit();
}

void TASK::SETASK(byte X, byte Y, std::string_view text, std::string_view help, word I) {
  if (I < 1 || I > ITEMS.size()) return;  // not an item of this list
  IP& item = ITEMS[I - 1];
  item.X = X;
  item.Y = Y;
  item.HELP = std::string(help.substr(0, 80));
  std::string line(text);
  // The first '~' marks the hot letter; NCB counts from 1, and 0 means none: "E~xit" is kept as
  // "Exit" with NCB 2, the 'x'.
  if (const auto t = line.find('~'); t != std::string::npos) {
    item.NCB = static_cast<byte>(t < 255 ? t + 1 : 0);
    line.erase(t, 1);
  } else {
    item.NCB = 0;
  }
  // The cut comes after NCB is set, so NCB can point past the kept text; hence the size test
  // before LINE[NCB - 1] is read.
  if (line.size() > 80) line.resize(80);
  item.LINE = std::move(line);
  std::string letters;
  for (const IP& each : ITEMS)
    if (each.NCB != 0 && each.NCB <= each.LINE.size()) letters += each.LINE[each.NCB - 1];
  hot_keys.set_letters(std::move(letters));
  DRAWITEM(I);
}

void TASK::DRAWITEM(word I) {
  if (I < 1 || I > ITEMS.size()) return;
  const IP& item = ITEMS[I - 1];
  const byte saved = console::TEXTATTR;
  if (I == TEK && ACTIV)
    windos::SETATR(WCOL, WBGR);
  else
    windos::SETATR(COL, BGR);
  const byte item_attr = console::TEXTATTR;
  windos::WRITEABS(item.X, item.Y, item.LINE);
  if (I == TEK) windos::HELPIN25(item.HELP);
  // Put back so that nothing the help call left in TEXTATTR gets into the hot letter's attribute.
  console::TEXTATTR = item_attr;
  console::TEXTCOLOR(ACOL);
  mouse::HIDEMOUSE();
  if (item.NCB != 0)
    windos::PUTCHARATR(static_cast<byte>(item.X + item.NCB - 1), item.Y, console::TEXTATTR,
                       windos::COORD::A);
  mouse::SHOWMOUSE();
  console::TEXTATTR = saved;
}

void TASK::DRAW() {
  for (std::size_t i = 1; i <= ITEMS.size(); ++i) DRAWITEM(static_cast<word>(i));
}

// Walks the whole list without stopping, so the last match wins. HITKIND gives MENEDGER the cause:
// 1 mouse with K1 set, 4 click without it, 2 hot letter or PK, 3 another key press, 0 nothing. For
// 0 and 3 the result is 0, no item.
word TASK::TESTITEM() {
  word result = 0;
  HITKIND = 0;
  const auto& m = akm::MSTAT;
  const auto& k = akm::KSTAT;
  for (std::size_t n = 1; n <= ITEMS.size(); ++n) {
    const auto i = static_cast<word>(n);  // the list holds at most MAX items
    const IP& item = ITEMS[n - 1];
    if (((akm::MPRESS && m.K1) || m.CLICK) &&
        windos::MOUSEINRECT(item.X, item.Y,
                            static_cast<std::int16_t>(item.X + item.LINE.size()), item.Y)) {
      CLICK();
      result = i;
      HITKIND = m.K1 ? 1 : 4;
    }
    if (akm::KPRESS && !k.EXT) {
      if (item.NCB != 0 && item.NCB <= item.LINE.size() &&
          hot_keys.hit(static_cast<byte>(item.LINE[item.NCB - 1]), k.SCAN)) {
        result = i;
        HITKIND = 2;
        PRESSK();
      }
      if (k.SCAN == PK) {
        result = static_cast<word>(TEK);
        HITKIND = 2;
      }
    }
  }
  if (akm::KPRESS && HITKIND == 0) HITKIND = 3;
  return result;
}

void TASK::CHANGE() { akm::MESSAGE = MSG; }

// A mouse hit makes this list the active one, whereas keys count only if it was active already;
// otherwise KPRESS stays set for another list to use.
void TASK::MENEDGER() {
  const std::int16_t old_tek = TEK;
  const bool old_activ = ACTIV;
  const word N = TESTITEM();
  const bool active = akm::ACTIVNOMER == NOMER;
  switch (HITKIND) {
    case 1:
    case 4:
      akm::ACTIVNOMER = NOMER;
      // Compared before TEK moves: with TEK 1, a click on item 3 only selects it, and the next
      // click there sends the message.
      if (N == TEK && HITKIND == 4) CHANGE();
      TEK = static_cast<std::int16_t>(N);
      akm::MPRESS = false;
      break;
    case 2:
      if (active) {
        TEK = static_cast<std::int16_t>(N);
        CLICK();
        CHANGE();
        akm::KPRESS = false;
      }
      break;
    case 3:
      if (active) {
        switch (akm::KSTAT.DD) {
          case akm::DD_UP:
          case akm::DD_LEFT: --TEK; akm::KPRESS = false; break;
          case akm::DD_HOME: TEK = 1; akm::KPRESS = false; break;
          case akm::DD_END: TEK = MAX; akm::KPRESS = false; break;
          case akm::DD_DOWN:
          case akm::DD_RIGHT: ++TEK; akm::KPRESS = false; break;
          default: break;
        }
      }
      break;
    default:
      break;
  }
  // Arrow steps that leave the range stop at the ends here. The lower bound comes last, so an
  // empty list (MAX 0) still ends with TEK 1.
  if (TEK > MAX) TEK = MAX;
  if (TEK < 1) TEK = 1;
  ACTIV = akm::ACTIVNOMER == NOMER;
  if (ACTIV != old_activ || TEK != old_tek) DRAW();
  if (ACTIV) windos::SETCURSV(windos::CURT::OFF);
}

}  // namespace asking
