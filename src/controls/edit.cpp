// SPDX-License-Identifier: MIT
#include "controls/edit.hpp"

#include <string>

#include "input/akm.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "common/hex.hpp"
#include "windos/cells.hpp"

namespace edit {

namespace {

// Limit on LINE and ZAPSIM, applied both to the text given to INIT and to typing.
constexpr std::size_t MAXTEXT = 255;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Valid only for characters that is_hex accepts; parse_longint checks each digit before calling
// it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// Puts the hardware cursor of the active page on the field's cursor cell.
void place_cursor(const TEDITOR& e) {
  const byte page = windos::GETVIDEOPAGE();
  platform::Regs r;
  r.setAH(0x02);
  r.setBH(page);
  r.setDH(static_cast<byte>(e.Y - 1));
  // The BIOS counts rows and columns from 0, while X, Y and CURS count from 1: X = 10 with CURS =
  // 1 gives column 9.
  r.setDL(static_cast<byte>(e.X + e.CURS - 2));
  platform::VIDEO_BIOS(r);
}

// Keeps the cursor inside the visible window and at most on the append
// position, scrolling the window as needed. The order of the rules matters.
void apply_limits(TEDITOR& e) {
  const int L = static_cast<int>(e.LINE.size());
  const int LEN = e.LEN;
  int poz = e.POZ, curs = e.CURS;
  if (curs < 1) {
    curs = 1;
    --poz;
  }
  // L - poz + 2 is the window cell of the append position. With 5 characters and poz 1 that is
  // cell 6, the furthest the cursor may go.
  if (curs > L - poz + 2 && L - poz + 2 > 1) curs = L - poz + 2;
  if (curs > LEN) {
    curs = LEN;
    ++poz;
  }
  // Scrolling stops when the append position reaches the last cell: 12 characters in a 10-cell
  // field allow poz 4 at most, showing characters 4 to 12 and one free cell.
  if (poz > L - LEN + 2) poz = L - LEN + 2;
  if (L < LEN) poz = 1;
  if (poz < 1) {
    poz = 1;
    curs = 1;
  }
  // The steps above may have changed poz after curs was checked, so the cursor is tested against
  // the end of the text once more.
  if (poz + curs - 2 >= L) curs = L - poz + 2;
  if (L == 0) {
    poz = 1;
    curs = 1;
  }
  e.POZ = static_cast<std::int16_t>(poz);
  e.CURS = static_cast<std::int16_t>(curs);
}

}  // namespace

// Strips blanks, sign and base marker in that order, then accumulates the digits with a range
// check at each one. The result is built in unsigned arithmetic so that negation cannot overflow.
std::optional<std::int32_t> parse_longint(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view digits = text.substr(i);
  // Hexadecimal as "$55", "0x55" / "0X55" or "55h" / "55H"; decimal otherwise.
  bool hex = true;
  if (!digits.empty() && digits.front() == '$')
    digits.remove_prefix(1);
  else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H'))
    digits.remove_suffix(1);
  else
    hex = false;
  // Reached with empty text, a lone sign, or a "$" with nothing after it.
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (hex ? !is_hex(c) : c < '0' || c > '9') return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex_value(c));
    // Checking after every digit keeps the 64-bit accumulator from overflowing on long input. The
    // decimal limit ignores the sign, so "-2147483648" is refused while "$80000000" yields that
    // same value.
    if (value > (hex ? 0xFFFFFFFFu : 2147483647u)) return std::nullopt;
  }
  // 32-bit two's complement: a hexadecimal value with the top bit set is negative.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

// ---- TEDITOR ----------------------------------------------------------------

void TEDITOR::INIT(byte X_, byte Y_, byte COL_, byte BGR_, byte WBG_, byte COL1_, byte BGR1_,
                   std::string_view text, std::string_view zapsim, byte LEN_, byte MAXLEN_,
                   byte NOMER_) {
  X = X_;
  Y = Y_;
  COL = COL_;
  BGR = BGR_;
  WBG = WBG_;
  COL1 = COL1_;
  BGR1 = BGR1_;
  LINE = std::string(text.substr(0, MAXTEXT));
  ZAPSIM = std::string(zapsim.substr(0, MAXTEXT));
  // A zero width is raised to 1 so that the window always has a cell for the cursor.
  LEN = LEN_ < 1 ? 1 : LEN_;
  MAXLEN = MAXLEN_;
  NOMER = NOMER_;
  text_entry.set_text_entry(NOMER);
  INST = true;
  POZ = 1;
  CURS = 1;
  // While this is set the text is drawn on WBG, and the first character typed replaces it whole.
  NOCHANGE = true;
  ACTIV = false;  // so a field active from the first pass counts as just activated
  DRAW();
}

// Repaints the window of LEN characters starting at POZ, with a scroll mark on either side. The
// hardware cursor is touched only when this field has the focus.
void TEDITOR::DRAW() {
  const byte saved = console::TEXTATTR;
  const int L = static_cast<int>(LINE.size());
  windos::INITSTR(X, Y, LEN, BGR, windos::COORD::A);
  windos::SETATR(COL, NOCHANGE ? WBG : BGR);
  if (POZ >= 1 && POZ <= L)
    windos::WRITEABS(X, Y, std::string_view(LINE).substr(static_cast<std::size_t>(POZ - 1), LEN));
  windos::SETATR(COL1, BGR1);
  windos::WRITEABS(static_cast<byte>(X - 1), Y, POZ == 1 ? " " : "\x11");
  // The right mark appears once the last cell holds a character, because the append position then
  // lies outside the window: 10 characters in a 10-cell field at POZ 1 already show it.
  windos::WRITEABS(static_cast<byte>(X + LEN), Y, L - LEN - POZ + 1 >= 0 ? "\x10" : " ");
  if (akm::ACTIVNOMER == NOMER) {
    place_cursor(*this);
    windos::SETCURSV(windos::CURT::ON);
  }
  console::TEXTATTR = saved;
}

// True means the key may be typed. The character is taken from akm::KSTAT, so this is meaningful
// only while a key is being handled.
bool TEDITOR::NOZAP() {
  return ZAPSIM.find(static_cast<char>(akm::KSTAT.SCAN)) == std::string::npos;
}

// Saves the old state, lets keys and mouse move POZ and CURS out of range, then compares and has
// apply_limits correct them. The comparison decides whether the key is used up, what is repainted
// and whether CHANGE is called.
void TEDITOR::MENEDGER() {
  const bool active = akm::ACTIVNOMER == NOMER;
  bool redraw = active && !ACTIV;
  ACTIV = active;
  const bool old_nochange = NOCHANGE;
  const std::int16_t old_poz = POZ, old_curs = CURS;
  const std::string old_line = LINE;

  // Text position of the cursor, 1-based; one past the end is the append position.
  const auto P = [this] { return POZ + CURS - 1; };

  if (akm::KPRESS && akm::ACTIVNOMER == NOMER) {
    PRESS();
    const auto& k = akm::KSTAT;
    if (k.DDB && k.DD != akm::DD_SPACE) {
      const int L = static_cast<int>(LINE.size());
      switch (k.DD) {
        case akm::DD_LEFT: --CURS; break;
        case akm::DD_RIGHT: ++CURS; break;
        case akm::DD_HOME:
          CURS = 1;
          POZ = 1;
          redraw = true;
          break;
        case akm::DD_END:
          // For short text this goes below 1 and apply_limits repairs it: 3 characters in a
          // 10-cell field give POZ -5 and CURS 10, which become POZ 1 and CURS 4.
          POZ = static_cast<std::int16_t>(L - LEN + 2);
          CURS = LEN;
          redraw = true;
          break;
        case akm::DD_INS:
          INST = !INST;
          // Cleared here because switching the mode alters neither text nor position, so the
          // comparison further down would not use up the key.
          akm::KPRESS = false;
          redraw = true;
          break;
        case akm::DD_DEL:
          if (P() >= 1 && P() <= L) LINE.erase(static_cast<std::size_t>(P() - 1), 1);
          akm::KPRESS = false;
          redraw = true;
          break;
        default: break;  // left for the window
      }
    } else if (!k.EXT) {
      const char c = static_cast<char>(k.SCAN);
      if (k.SCAN == 8) {
        const int p = P();
        if (p > 1 && p - 1 <= static_cast<int>(LINE.size()))
          LINE.erase(static_cast<std::size_t>(p - 2), 1);
        // In a scrolled window the text moves and the cursor keeps its cell; otherwise the cursor
        // moves. Either way the text position drops by one.
        if (POZ > 1)
          --POZ;
        else
          --CURS;
        akm::KPRESS = false;
        redraw = true;
      } else if (NOZAP()) {
        const int p = P();
        const int L = static_cast<int>(LINE.size());
        // Moving the cursor or deleting first clears NOCHANGE further down, so later typing edits
        // the old text instead of replacing it.
        if (NOCHANGE) {
          NOCHANGE = false;
          LINE.assign(1, c);
        } else if (INST) {
          const auto at = static_cast<std::size_t>(p < 1 ? 0 : p - 1 > L ? L : p - 1);
          LINE.insert(at, 1, c);
          if (LINE.size() > MAXTEXT) LINE.resize(MAXTEXT);
        } else if (p >= 1 && p <= L) {
          LINE[static_cast<std::size_t>(p - 1)] = c;
        } else if (LINE.size() < MAXTEXT) {
          LINE += c;
        }
        ++CURS;
      }
    }
  }

  const auto& m = akm::MSTAT;
  const int mx = m.X;
  // The range includes the two scroll marks, at X - 1 and X + LEN; clicking one scrolls by one
  // character.
  if (akm::MPRESS && m.CLICK && m.K1 && m.Y == Y && mx >= X - 1 && mx <= X + LEN) {
    if (NOCHANGE) {
      NOCHANGE = false;
      DRAW();
    }
    CLICK();
    if (akm::ACTIVNOMER != NOMER) redraw = true;
    akm::ACTIVNOMER = NOMER;
    akm::MPRESS = false;
    if (mx == X - 1)
      --POZ;
    else if (mx == X + LEN)
      ++POZ;
    else
      CURS = static_cast<std::int16_t>(mx - X + 1);
  }

  // Compared before the limits are applied, so a key that only tried to move is used up too: Left
  // at the start of the text does not reach the window.
  if (POZ != old_poz || CURS != old_curs || LINE != old_line) {
    akm::KPRESS = false;
    NOCHANGE = false;
    redraw = true;
  }
  apply_limits(*this);
  if (POZ != old_poz || CURS != old_curs || LINE != old_line) redraw = true;

  // A cursor move within the window needs no repaint, only a new cursor position.
  if ((old_nochange && !NOCHANGE) || POZ != old_poz || LINE != old_line) {
    DRAW();
  } else if (redraw && akm::ACTIVNOMER == NOMER) {
    place_cursor(*this);
    windos::SETCURSV(windos::CURT::ON);
  }
  if (LINE != old_line) CHANGE();
}

// ---- EDITLONGINT ------------------------------------------------------------

void EDITLONGINT::INIT(byte X_, byte Y_, byte COL_, byte BGR_, byte WBG_, byte COL1_, byte BGR1_,
                       std::int32_t value, std::int32_t MIN_, std::int32_t MAX_, byte LEN_,
                       byte NOMER_) {
  // The range is not checked here, and LONG is first set from the text by MENEDGER. The empty
  // ZAPSIM has no effect because NOZAP is overridden with a list of permitted characters.
  MIN = MIN_;
  MAX = MAX_;
  TEDITOR::INIT(X_, Y_, COL_, BGR_, WBG_, COL1_, BGR1_, windos::LST(value), "", LEN_, 100,
                NOMER_);
}

bool EDITLONGINT::NOZAP() {
  return LONGINT_CHARS.find(static_cast<char>(akm::KSTAT.SCAN)) != std::string_view::npos;
}

void EDITLONGINT::MENEDGER() {
  // Read first because the base call overwrites ACTIV.
  const bool was_active = ACTIV;
  TEDITOR::MENEDGER();

  bool valid = true;
  if (!LINE.empty() && LINE.back() == '/') {
    // Base 2: the bits before the '/' become the decimal value.
    LONG = hex::BITSTOBYTE(std::string_view(LINE).substr(0, LINE.size() - 1));
    LINE = windos::LST(LONG);
    apply_limits(*this);  // the cursor may stand past the shorter text
    DRAW();
  } else {
    const auto v = parse_longint(LINE);
    valid = v.has_value();
    // Text that is no number also gives 0; only the check below tells the two apart.
    LONG = v.value_or(0);
  }

  // The range is judged only when the focus has left since the previous pass. With MIN = 10, the
  // "1" on the way to "15" is therefore accepted while typing.
  refused = was_active && akm::ACTIVNOMER != NOMER && (!valid || LONG < MIN || LONG > MAX);
  if (refused) {
    // ACTIV is false by now, so the next pass treats the field as newly activated and shows its
    // cursor again.
    akm::ACTIVNOMER = NOMER;
    windos::BEEP();
    akm::REPFLAG = true;
  }
}

}  // namespace edit
