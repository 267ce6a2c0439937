// SPDX-License-Identifier: MIT
// The printer-service tracer: the user loads AL, AH and DX, reads the
// equivalent instructions, calls the printer service and reads the status byte
// it returns in AH bit by bit.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/text.hpp"
#include "controls/edit.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "common/hex.hpp"
#include "windos/cells.hpp"

namespace monitor {

namespace {

constexpr std::int16_t CHOSEN = 100;  // the command list's message
constexpr asking::word HELP_TOPIC = 3;

// The decode panel, bit 7 on the first row down to bit 0.
constexpr std::array<catalogue::Text, 8> BIT_LABELS{{
    TR("tracer", "Бит 7: не занят            = "),
    TR("tracer", "Бит 6: подтверждение       = "),
    TR("tracer", "Бит 5: нет бумаги          = "),
    TR("tracer", "Бит 4: выбран              = "),
    TR("tracer", "Бит 3: ошибка ввода/вывода = "),
    TR("tracer", "Бит 2: не используется     = "),
    TR("tracer", "Бит 1: не используется     = "),
    TR("tracer", "Бит 0: тайм аут устройства = "),
}};
static_assert(BIT_LABELS[0].cp.size() == 29 && BIT_LABELS[4].cp.size() == 29 && BIT_LABELS[7].cp.size() == 29);

constexpr std::array<asking::MenuItem, 4> COMMANDS{{
    {TR("tracer", " ~Редактировать регистры "), TR("tracer:80", " Перейти к редактированию регистров")},
    {TR("tracer", " Вызвать ~int 17h        "), TR("tracer:80", " Выполнить вызов прерывания int 17h ")},
    {TR("tracer", " ~Помощь                 "), TR("tracer:80", " Вызов подсказки")},
    {TR("tracer", " ~Выход                  "), TR("tracer:80", " Выйти из окна трассировщика")},
}};
static_assert(COMMANDS[0].caption.cp.size() == 25 && COMMANDS[1].caption.cp.size() == 25);

enum : std::int16_t { ITEM_EDIT = 1, ITEM_CALL = 2, ITEM_HELP = 3, ITEM_EXIT = 4 };

// "1" when bit BIT of B is set, else "0".
char GETBIT(byte B, byte BIT) {
  byte mask = 1;
  for (byte i = 0; i < BIT; ++i) mask = static_cast<byte>(mask * 2);
  return (B & mask) != 0 ? '1' : '0';
}

void DECODEAH(byte AH_) {
  windos::SETATR(0, 7);
  for (byte bit = 0; bit < 8; ++bit) {
    std::string line(BIT_LABELS[7u - bit].get());
    line += GETBIT(AH_, bit);
    windos::WRITEABS(9, static_cast<byte>(20 - bit), line);
  }
}

// The editor's value, if its text reads as a number inside the editor's
// range; a value outside it would not fit its register.
std::optional<std::int32_t> fitting(const edit::EDITLONGINT& e) {
  const auto v = edit::parse_longint(e.LINE);
  if (!v || *v < e.MIN || *v > e.MAX) return std::nullopt;
  return v;
}

// Two hex digits of the editor's value, "??" when it does not fit.
std::string listed(const edit::EDITLONGINT& e) {
  const auto v = fitting(e);
  return v ? hex::BYTETOHEX(static_cast<byte>(*v)) : std::string("??");
}

void draw_listing(const edit::EDITLONGINT& E1, const edit::EDITLONGINT& E2,
                  const edit::EDITLONGINT& E3) {
  static constexpr std::string_view RULE = " ----//----"_cp;
  static constexpr std::string_view TAIL = "h        "_cp;
  windos::SETATR(0, 7);
  windos::WRITEABS(50, 6, TR("tracer", " Ассемблер : "));
  windos::WRITEABS(52, 7, RULE);
  windos::WRITEABS(52, 12, RULE);
  if (fitting(E2) == 0)
    windos::WRITEABS(52, 8, std::string(" MOV   AL,"_cp) + listed(E1) + std::string(TAIL));
  else
    windos::WRITEABS(52, 8, std::string(17, ' '));
  windos::WRITEABS(52, 9, std::string(" MOV   AH,"_cp) + listed(E2) + std::string(TAIL));
  windos::WRITEABS(52, 10, std::string(" MOV   DX,"_cp) + listed(E3) + std::string(TAIL));
  windos::WRITEABS(52, 11, " INT   17h"_cp);
}

// Runs the field's dispatch step; true when the user has just tried to leave
// it with a value it refuses (the field then took the focus back and beeped).
bool refused_leave(edit::EDITLONGINT& e) {
  const bool was_active = e.ACTIV;
  e.MENEDGER();
  return was_active && !e.ACTIV && akm::ACTIVNOMER == e.NOMER;
}

}  // namespace

void INT17TRASE() {
  akm::ACTIVNOMER = 4;
  windos::TWINWD W;  // this window (the main window stays monitor::W)
  W.OPEN(5, 5, 75, 22, 15, 7, TR("tracer:33", " Трассировщик прерывания int 17h "), 1, true);
  windos::SETATR(0, 7);
  byte AH_ = 0x22;
  windos::WRITEABS(7, 6, TR("tracer", " Регистры : "));
  windos::WRITEABS(10, 8, "AL = "_cp);
  edit::EDITLONGINT E1(15, 8, 0, 7, 2, 0, 7, 0, 0, 255, 4, 1);
  windos::WRITEABS(19, 8, TR("tracer", " - выводимый символ "));
  windos::WRITEABS(10, 9, "AH = "_cp);
  edit::EDITLONGINT E2(15, 9, 0, 7, 2, 0, 7, 0, 0, 2, 3, 2);
  windos::WRITEABS(19, 9, TR("tracer", " - номер функции (00-02)"));
  windos::WRITEABS(10, 10, "DX = "_cp);
  edit::EDITLONGINT E3(15, 10, 0, 7, 2, 0, 7, 0, 0, 2, 3, 3);
  windos::WRITEABS(19, 10, TR("tracer", " - номер принтера (00-02)"));
  windos::WRITEABS(7, 12, TR("tracer", " Расшифровка возвращаемого AH:"));
  DECODEAH(AH_);
  asking::TASK A(COMMANDS.size(), 0, 3, 14, 15, 2, CHOSEN, 4);
  for (std::size_t k = 1; k <= COMMANDS.size(); ++k)
    A.SETASK(45, static_cast<byte>(16 + k), COMMANDS[k - 1].caption, COMMANDS[k - 1].help,
             static_cast<asking::word>(k));
  draw_listing(E1, E2, E3);  // complete before the first key, not only after it

  // The call: the three values as the fields hold them, refused when one of
  // them does not fit: the focus goes to the first field at fault, with a beep
  // unless that field has already beeped for the same key or button press.
  const auto call = [&](bool beeped) {
    edit::EDITLONGINT* const editors[] = {&E1, &E2, &E3};
    for (edit::EDITLONGINT* e : editors) {
      if (!fitting(*e)) {
        if (!beeped) windos::BEEP();
        akm::ACTIVNOMER = e->NOMER;
        akm::REPFLAG = true;
        return;
      }
    }
    const byte AL_ = static_cast<byte>(*fitting(E1));
    AH_ = static_cast<byte>(*fitting(E2));
    const auto DX_ = static_cast<platform::word>(*fitting(E3));
    platform::Regs r;
    r.setAH(AH_);
    r.setAL(AL_);
    r.DX = DX_;
    platform::PRINTER_BIOS(r);
    AH_ = r.AH();
    DECODEAH(AH_);
  };
  const auto help = [&W] {
    help::HELPING(HELP_TOPIC);
    W.GOTOW();
  };

  bool beeped = false;  // a field refused to let go since the last key or button press
  for (;;) {
    akm::MESSAGE = 0;
    akm::ANALIZKM();
    akm::REPFLAG = false;
    if (akm::KPRESS || (akm::MPRESS && akm::MSTAT.CLICK && (akm::MSTAT.K1 || akm::MSTAT.K3)))
      beeped = false;
    beeped = refused_leave(E1) || beeped;
    beeped = refused_leave(E2) || beeped;
    beeped = refused_leave(E3) || beeped;
    A.MENEDGER();
    draw_listing(E1, E2, E3);
    if (W.TESTCLOSE()) {
      leave_tool(W);
      return;
    }
    akm::MENEDGER(1, 4);
    if (akm::KPRESS && akm::KSTAT.DDB) {
      if (akm::KSTAT.DD == akm::DD_F1) {
        help();
      } else if (akm::KSTAT.DD == akm::DD_ESC) {
        leave_tool(W);
        return;
      }
    }
    if (akm::MESSAGE == CHOSEN) {
      switch (A.GETITEM()) {
        case ITEM_EDIT:
          akm::ACTIVNOMER = 1;
          akm::REPFLAG = true;
          break;
        case ITEM_CALL: call(beeped); break;
        case ITEM_HELP: help(); break;
        case ITEM_EXIT: leave_tool(W); return;
        default: break;
      }
    }
  }
}

}  // namespace monitor
