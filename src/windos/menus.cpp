// SPDX-License-Identifier: MIT
#include "windos/menus.hpp"

#include "catalogue/text.hpp"
#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "windos/hot_keys.hpp"
#include "windos/windows.hpp"

namespace windos {

void NILHELP(word /*topic*/) {}

// Wipes the menu tables and attribute slots, so it must run before the first SETASK or MEMATR.
void initialise() {
  CALLHELP = NILHELP;
  ATRM = {};  // every slot empty
  MONOHROME = false;
  CURSVIZ = true;
  CURSMASK = 0;
  RAMKAT = 1;
  ASKM = {};
  ASKCASES = true;
  STARTINASK = 1;
  HELP_ITEM = 1;
  MOUSEINWORK = mouse::INITMOUSE();
  mouse::SHOWMOUSE();
}

// Menus 1 to 5 and items 1 to 20 are accepted, others silently ignored. The '~' stays in NAME and
// counts towards its 50 characters until ASK removes it.
void SETASK(byte N, byte I, byte X, byte Y, std::string_view text, std::string_view help) {
  if (N > 5) return;
  if (N < 1 || I < 1 || I >= ASKM[N].size()) return;
  ASKTYPE& item = ASKM[N][I];
  item.X = X;
  item.Y = Y;
  item.NAME = std::string(text.substr(0, 50));
  item.HELP = std::string(help.substr(0, 80));
}

// Runs menu N until a choice is made. Returns the item's number, 0 for Esc or an invalid N, 250
// for Tab, or CUR plus the step for an arrow whose step is 200 or more: RIGHT = 200 on item 2
// gives 202.
byte ASK(byte N, byte NUM, byte F, byte HF, byte B, byte AB, std::int16_t LEFT,
         std::int16_t RIGHT, std::int16_t UP, std::int16_t DOWN) {
  if (N < 1 || N >= ASKM.size()) return 0;
  // Keeps every loop below inside the table and HOT.
  if (NUM >= ASKM[N].size()) NUM = static_cast<byte>(ASKM[N].size() - 1);
  auto& items = ASKM[N];
  const byte T0 = console::TEXTATTR;

  word CUR = STARTINASK <= NUM ? STARTINASK : 1;
  word LASTDRAWN = 0;
  // No item has number 100, so the first click on an item only selects it.
  word LASTCLICK = 100;

  // Hot keys: the position of the first '~' in the text, which loses every '~'.
  // A marker with no letter after it gives no hot key.
  std::array<std::size_t, 21> HOT{};
  // "E~xit" becomes "Exit" with HOT 2, the x. The marker is removed from ASKM itself, so SETASK
  // must set the text again before another ASK can find a hot key in it.
  for (int i = 1; i <= NUM; ++i) {
    std::string& name = items[i].NAME;
    const std::size_t at = name.find('~');
    if (at == std::string::npos) continue;
    std::erase(name, '~');
    if (at < name.size()) HOT[i] = at + 1;
  }
  std::string letters;  // every hot key of this menu, for the layout stand-ins
  for (int i = 1; i <= NUM; ++i)
    if (HOT[i] != 0) letters += items[i].NAME[HOT[i] - 1];

  // Each way out of the loop passes here, so the caller gets its attribute back. The result is
  // narrowed to a byte.
  const auto leave = [&](word result) {
    console::TEXTATTR = T0;
    return static_cast<byte>(result);
  };

  for (;;) {
    if (CUR != LASTDRAWN) {
      // All items are redrawn, which also takes the highlight off the previous one. SETATR is
      // repeated for each because the hot letter changes the text colour.
      for (int i = 1; i <= NUM; ++i) {
        SETATR(F, i == CUR ? AB : B);
        WRITEWIND(items[i].X, items[i].Y, items[i].NAME);
        if (HOT[i] != 0) {
          console::TEXTCOLOR(HF);
          mouse::HIDEMOUSE();
          PUTCHARATR(static_cast<byte>(items[i].X + HOT[i] - 1), items[i].Y, console::TEXTATTR,
                     COORD::W);
          mouse::SHOWMOUSE();
        }
      }
      SETATR(F, B);
      // The last item's help decides whether row 25 is used at all; if it is, an item without help
      // blanks the row.
      if (NUM >= 1 && !items[NUM].HELP.empty()) HELPIN25(items[CUR].HELP);
    }
    LASTDRAWN = CUR;

    akm::ANALIZKM();
    CLRKEYBUF();
    // Set back before the event is handled, so CALLHELP runs with the caller's attribute.
    console::TEXTATTR = T0;
    CLRKEYBUF();

    if (akm::KPRESS) {
      const akm::KSTATUS k = akm::KSTAT;
      if (k.DDB) {
        const auto step = [&](std::int16_t by) -> bool {
          // A step below 200 moves the selection, and the limits at the end of the loop correct
          // it; a larger one ends the menu.
          if (by < 200) {
            CUR = static_cast<word>(CUR + by);
            return false;
          }
          return true;
        };
        switch (k.DD) {
          case akm::DD_LEFT:
            if (step(LEFT)) return leave(static_cast<word>(CUR + LEFT));
            break;
          case akm::DD_RIGHT:
            if (step(RIGHT)) return leave(static_cast<word>(CUR + RIGHT));
            break;
          case akm::DD_UP:
            if (step(UP)) return leave(static_cast<word>(CUR + UP));
            break;
          case akm::DD_DOWN:
            if (step(DOWN)) return leave(static_cast<word>(CUR + DOWN));
            break;
          case akm::DD_HOME: CUR = 1; break;
          case akm::DD_END: CUR = NUM; break;
          case akm::DD_F1:
            CALLHELP(HELP_ITEM);
            CLRKEYBUF();
            break;
          case akm::DD_TAB: return leave(250);
          default: break;
        }
      }
      if (!k.EXT) {
        if (k.SCAN == 13) return leave(CUR);
        if (k.SCAN == 27) return leave(0);
        for (int i = 1; i <= NUM; ++i) {
          if (HOT[i] == 0) continue;
          const auto letter = static_cast<byte>(items[i].NAME[HOT[i] - 1]);
          // With ASKCASES off only the exact character counts. No line editor takes part in a
          // menu, hence false for the focus.
          const bool hit = ASKCASES ? hot_key_hit(letter, k.SCAN, letters, false) : k.SCAN == letter;
          if (hit) return leave(static_cast<word>(i));
        }
      }
    }

    if (akm::MPRESS && akm::MSTAT.K1) {
      // Item positions are relative to the window and the mouse's are absolute. With a left edge
      // of 14, a four-character item at X = 7 answers columns 21 to 25.
      const int left = console::WINDMIN & 0xFF;
      const int top = console::WINDMIN >> 8;
      for (int i = 1; i <= NUM; ++i) {
        const int first = left + items[i].X;
        const int last = first + static_cast<int>(items[i].NAME.size());  // one cell past the text
        if (akm::MSTAT.Y == top + items[i].Y && akm::MSTAT.X >= first && akm::MSTAT.X <= last) {
          CUR = static_cast<word>(i);
          // Leaving takes CLICK on the item that was also clicked last; a click on another item
          // just moves the selection there.
          if (LASTCLICK == i && akm::MSTAT.CLICK) return leave(static_cast<word>(i));
          LASTCLICK = static_cast<word>(i);
        }
      }
    }

    // The selection stops at the ends: -1 from item 1 gives 0 and returns to 1.
    if (CUR == 0) CUR = 1;
    if (CUR > NUM) CUR = NUM;
  }
}

// Overwrites items 1 and 2 of menu 5. Left and right move between them, up and down do nothing;
// Esc still gives 0 and Tab 250.
byte ASKOF2(byte X1, byte X2, byte Y, std::string_view text1, std::string_view text2, byte F,
            byte HF, byte B, byte AB) {
  SETASK(5, 1, X1, Y, text1, {});
  SETASK(5, 2, X2, Y, text2, {});
  return ASK(5, 2, F, HF, B, AB, -1, 1, 0, 0);
}

void ASKTOEXIT() {
  SETCURSV(CURT::OFF);
  TWINWD w;
  w.OPEN(15, 10, 50, 14, 14, 4, TR("exit:5", "ВЫХОД"), 1, true);
  console::WRITELN(TR("exit", "  Выйти в DOS ?"));
  const byte R = ASKOF2(7, 20, 3, TR("exit", " Да "), TR("exit", " Нет "), 14, 3, 4, 0);
  // Only the first answer ends the program, and ENDPRG does not return. The second, Esc and Tab
  // all go on to close the window.
  if (R == 1) ENDPRG();
  SETCURSV(CURT::ON);
  w.CLOSEW();
  akm::leave_modal();
}

// The attribute and the full-screen window are set before CLRSCR, which works with both.
void ENDPRG() {
  NORMATR();
  SETCURSV(CURT::ON);
  NOSOUND();
  console::WINDOW(1, 1, 80, 25);
  CLRSCR();
  platform::HALT(0);
}

void HELPIN25(std::string_view S) {
  const byte saved = console::TEXTATTR;
  console::TEXTCOLOR(akm::COL_IN_HELP);
  console::TEXTBACKGROUND(akm::BGR_IN_HELP);
  std::string line(S.substr(0, 80));
  // Padded to the full row so that nothing of a longer previous text remains.
  line.resize(80, ' ');
  WRITEABS(1, 25, line);
  console::TEXTATTR = saved;
}

// All four edges belong to the rectangle. The corners are absolute, like MSTAT.
bool MOUSEINRECT(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2) {
  const int x = akm::MSTAT.X;
  const int y = akm::MSTAT.Y;
  return X1 <= x && x <= X2 && Y1 <= y && y <= Y2;
}

void CLRKEYBUF() {
  while (console::KEYPRESSED()) console::READKEY();
}

}  // namespace windos
