// The help viewer and the topic index.
#include <algorithm>

#include "controls/button.hpp"
#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"
#include "windos/windows.hpp"

namespace help {

namespace {

constexpr std::array<byte, 6> HELPBARCOLORS{1, 3, 3, 1, 3, 1};
constexpr byte WINFG = 15, WINBG = 3, TEXTFG = 0, TEXTBG = 3;
constexpr int TEXTROWS = 17;  // rows of the viewer's text region
constexpr int LISTROWS = 18;  // rows of the index list
constexpr std::int16_t CLOSECMD = 200;

// The viewer's text region (absolute corners); text rows start at its column 2.
constexpr byte REGX1 = 3, REGY1 = 4, REGX2 = 75, REGY2 = 20;
// The index list region.
constexpr byte LISTX1 = 3, LISTY1 = 2, LISTX2 = 75, LISTY2 = 20;

button::TBUTTON make_button(byte x, std::string_view caption, std::int16_t nomer) {
  return button::TBUTTON(x, 22, 0, 15, 14, 0, 2, caption, nomer);
}

// ---- the viewer's drawing ------------------------------------------------------

std::int32_t topic_range() { return std::max<std::int32_t>(0, TOPIC().LINES - TEXTROWS); }

// One text row: the markup taken out, the text cut or padded to the row, then
// the spans recoloured within the row.
void WRITEHELPLINE(byte column, byte row, std::string line) {
  const auto bars = GETSPANS(line, '|', HEADER().TITLEATTR);
  const auto marks = GETSPANS(line, '~', HEADER().MARKATTR);
  line.resize(static_cast<std::size_t>(REGX2 - REGX1 + 2 - column), ' ');
  windos::WRITEWIND(column, row, line);
  const int left = REGX1 + column - 1;
  const byte y = static_cast<byte>(REGY1 + row - 1);
  for (const auto* list : {&bars, &marks})
    for (const TSPAN& s : *list) {
      const int x = left + s.START - 1;
      const int n = std::min<int>(s.LEN, REGX2 - x + 1);
      if (n > 0) windos::PUTNCHARATR(static_cast<byte>(x), y, s.ATTR, static_cast<byte>(n), windos::COORD::A);
    }
}

// Text line n (from 1) of the topic into a row, or a blank row past the text.
void WRITETEXTROW(std::size_t n, byte row) {
  const auto line = n >= 1 ? TEXTLINE(n - 1) : std::nullopt;
  WRITEHELPLINE(2, row, line ? *line : std::string());
}

void DRAWPAGE(std::int32_t top) {
  for (int r = 1; r <= TEXTROWS; ++r)
    WRITETEXTROW(static_cast<std::size_t>(top) + static_cast<std::size_t>(r), static_cast<byte>(r));
}

// The region moves by one row and only the row that came in is drawn.
void SCROLLHELP(std::int32_t i, bool at_top) {
  mouse::HIDEMOUSE();
  if (at_top) {
    console::GOTOXY(1, 1);
    console::INSLINE();
  } else {
    console::GOTOXY(1, TEXTROWS);
    console::WRITELN();
  }
  mouse::SHOWMOUSE();
  WRITETEXTROW(static_cast<std::size_t>(i) + 1, at_top ? 1 : TEXTROWS);
}

void MOVETOP(std::int32_t old_top, std::int32_t new_top) {
  if (new_top == old_top + 1) SCROLLHELP(new_top + TEXTROWS - 1, false);
  else if (old_top == new_top + 1) SCROLLHELP(new_top, true);
  else if (new_top != old_top) DRAWPAGE(new_top);
}

void SHOWTOPIC(scroll::TV_SCROLL& bar) {
  const byte saved = console::TEXTATTR;
  console::TEXTATTR = HEADER().TITLEATTR;
  // A title may expand past the row: it is cut at the frame.
  windos::WRITEABS(4, 2, DECODELINE(TOPIC().TITLE).substr(0, TEXTWIDTH));
  console::TEXTATTR = saved;
  bar.INIT(76, 4, 15, topic_range(), 0, 8);
  TOPLINE = 0;
  DRAWPAGE(0);
}

// ---- event passes --------------------------------------------------------------

// Keys move the bar within [0, last]; the bar's own range would allow 1 when
// last is 0 (a range below 1 becomes 1).
void set_position(scroll::TV_SCROLL& bar, std::int32_t v, std::int32_t last) {
  bar.SETTEK(std::clamp<std::int32_t>(v, 0, last));
}

// The keys of both help windows: Home, End, Up, Down (consumed, so that they do
// not move the focus), PgUp and PgDn by a page move the bar within [0, last];
// Esc asks to close. End is the last position (for the viewer that is
// LINES − 17, or 0 for a short topic).
void BARKEYS(scroll::TV_SCROLL& bar, std::int32_t last, std::int32_t page) {
  if (!akm::KPRESS || !akm::KSTAT.DDB) return;
  const std::int32_t pos = bar.GETTEK();
  switch (akm::KSTAT.DD) {
    case akm::DD_HOME: set_position(bar, 0, last); break;
    case akm::DD_END: set_position(bar, last, last); break;
    case akm::DD_UP:
      set_position(bar, pos - 1, last);
      akm::KPRESS = false;
      break;
    case akm::DD_DOWN:
      set_position(bar, pos + 1, last);
      akm::KPRESS = false;
      break;
    case akm::DD_PGUP: set_position(bar, pos - page, last); break;
    case akm::DD_PGDN: set_position(bar, pos + page, last); break;
    case akm::DD_ESC: akm::MESSAGE = CLOSECMD; break;
    default: break;
  }
}

std::int16_t VIEWERPASS(windos::TWINWD& win, scroll::TV_SCROLL& bar, std::array<button::TBUTTON, 4>& buttons) {
  do {
    akm::ANALIZKM();
    bar.MENEDGER();
    for (auto& b : buttons) b.MENEDGER();
    if (win.TESTCLOSE()) akm::MESSAGE = CLOSECMD;
    BARKEYS(bar, topic_range(), TEXTROWS);
    akm::MENEDGER(1, 4);
  } while (akm::MESSAGE == 0);
  return akm::MESSAGE == CLOSECMD ? std::int16_t{0} : akm::MESSAGE;
}

// ---- the index -----------------------------------------------------------------

struct INDEX {
  word TOPICS = 0;
  std::vector<byte> TABLE;  // the records that were read, whole ones only
  std::int32_t FIRST = 0;   // entry on screen first, from 0
};

void DRAWINDEX(INDEX& ix, std::int32_t s) {
  if (s - ix.FIRST > LISTROWS) ix.FIRST = s - LISTROWS;
  if (s - ix.FIRST < 1) ix.FIRST = s - 1;
  if (ix.FIRST < 0) ix.FIRST = 0;
  const byte saved = console::TEXTATTR;
  for (int r = 1; r <= LISTROWS; ++r) {
    const std::int32_t k = ix.FIRST + r;
    if (k == s) windos::SETATR(15, 0);
    else windos::SETATR(TEXTFG, TEXTBG);
    std::string text;
    if (k <= ix.TOPICS) {
      if (const auto rec = READTOPIC(ix.TABLE, static_cast<std::size_t>(k - 1))) {
        text = " ";
        text += UNSCRAMBLE(rec->TITLE);
      }
    }
    if (text.size() < TITLEMAX) text.resize(TITLEMAX, ' ');
    windos::WRITEWIND(2, static_cast<byte>(r + 1), text);
  }
  console::TEXTATTR = saved;
}

std::int16_t INDEXPASS(windos::TWINWD& win, scroll::TV_SCROLL& bar, button::TBUTTON& go,
                       button::TBUTTON& leave, const INDEX& ix) {
  const std::int32_t last = ix.TOPICS - 1;
  do {
    akm::ANALIZKM();
    bar.MENEDGER();
    go.MENEDGER();
    leave.MENEDGER();
    if (win.TESTCLOSE()) akm::MESSAGE = CLOSECMD;
    BARKEYS(bar, last, LISTROWS);
    // A press (or a drag) on a row of the list selects the entry shown there.
    if (akm::MPRESS && akm::MSTAT.K1 && akm::MSTAT.X > win.COORD.X1 && akm::MSTAT.X < win.COORD.X2 &&
        akm::MSTAT.Y >= 2 && akm::MSTAT.Y <= 20)
      set_position(bar, ix.FIRST + akm::MSTAT.Y - 3, last);
    akm::MENEDGER(1, 2);
  } while (akm::MESSAGE == 0);
  const std::int16_t m = akm::MESSAGE;
  return (m == 1 || m == 2 || m == 3) ? m : std::int16_t{0};
}

}  // namespace

bool HELPINDEX(word& SEL) {
  if (!INITHELP(0)) return false;
  INDEX ix;
  ix.TOPICS = HEADER().TOPICS;

  scroll::COLORS = HELPBARCOLORS;
  windos::TWINWD win;
  win.OPEN(2, 1, 76, 24, WINFG, WINBG, " HELP INDEX "_cp, 5, true);
  scroll::TV_SCROLL bar(76, 2, 17, ix.TOPICS - 1, 0, 3);
  windos::WRITEABS(2, 21, DOP());
  button::TBUTTON go = make_button(7, "   ~Перейти  "_cp, 1);
  button::TBUTTON leave = make_button(60, "   ~Выход  "_cp, 2);
  console::WINDOW(LISTX1, LISTY1, LISTX2, LISTY2);
  windos::SETATR(TEXTFG, TEXTBG);

  // The table is read again from the file; only whole records that were read are shown.
  bool chosen = false;
  const std::size_t need = std::size_t{ix.TOPICS} * TOPICSIZE;
  std::optional<std::vector<byte>> bytes;
  if (need > platform::MAXAVAIL()) {
    HELPERROR(LOADERROR::NOMEMORY);
  } else {
    bytes = READHELPFILE();
    if (!bytes) HELPERROR(LOADERROR::NOFILE);
  }
  if (bytes) {
    // The file may have changed since topic 0 was loaded: it can even be shorter than a header.
    const std::size_t have = bytes->size() > HEADERSIZE ? std::min(need, bytes->size() - HEADERSIZE) : 0;
    if (have > 0)
      ix.TABLE.assign(bytes->begin() + HEADERSIZE, bytes->begin() + static_cast<std::ptrdiff_t>(HEADERSIZE + have));
    bytes.reset();

    std::int32_t selected = 1;
    DRAWINDEX(ix, selected);
    for (;;) {
      const std::int16_t cmd = INDEXPASS(win, bar, go, leave, ix);
      if (cmd == 1) {
        SEL = static_cast<word>(selected);
        chosen = true;
        break;
      }
      if (cmd == 3) {
        if (bar.GETTEK() + 1 != selected) {
          selected = bar.GETTEK() + 1;
          DRAWINDEX(ix, selected);
        }
        continue;
      }
      break;
    }
  }

  std::vector<byte>().swap(ix.TABLE);
  bar.CLOSE();
  go.CLOSE();
  leave.CLOSE();
  win.CLOSEW();
  FREETEXT();
  if (!chosen) windos::CLRKEYBUF();
  akm::LEAVEMODAL();
  return chosen;
}

void HELPING(word topic) {
  windos::SETCURSV(windos::CURT::OFF);
  word T = topic;
  if (!INITHELP(T)) {
    akm::LEAVEMODAL();
    return;
  }

  scroll::COLORS = HELPBARCOLORS;
  windos::TWINWD win;
  win.OPEN(2, 1, 76, 24, WINFG, WINBG, " Помощь "_cp, 5, true);
  windos::WRITEABS(2, 3, DOP());
  windos::WRITEABS(2, 21, DOP());
  scroll::TV_SCROLL bar;
  std::array<button::TBUTTON, 4> buttons{
      make_button(7, "  ~Следующий "_cp, 1), make_button(25, " ~Предыдущий "_cp, 2),
      make_button(43, "   ~Индекс  "_cp, 3), make_button(60, "   ~Выход   "_cp, 4)};
  console::WINDOW(REGX1, REGY1, REGX2, REGY2);
  windos::SETATR(TEXTFG, TEXTBG);
  SHOWTOPIC(bar);

  word SEL = 1;
  for (bool open = true; open;) {
    const std::int16_t cmd = VIEWERPASS(win, bar, buttons);
    switch (cmd) {
      case 1:
      case 2: {
        const word topics = HEADER().TOPICS;  // T < topics: the load of T succeeded
        if (cmd == 1) T = (T + 1u >= topics) ? 0 : static_cast<word>(T + 1);
        else T = (T == 0) ? static_cast<word>(topics - 1) : static_cast<word>(T - 1);
        FREETEXT();
        // A topic that fails to load closes the viewer (the error box has been shown).
        if (INITHELP(T)) SHOWTOPIC(bar);
        else open = false;
        break;
      }
      case 3:
        FREETEXT();
        if (HELPINDEX(SEL)) {
          T = static_cast<word>(SEL - 1);
          if (INITHELP(T)) SHOWTOPIC(bar);
          else open = false;
        } else {
          open = false;
        }
        break;
      case 8:
        if (bar.GETTEK() != TOPLINE) {
          MOVETOP(TOPLINE, bar.GETTEK());
          TOPLINE = static_cast<word>(bar.GETTEK());
        }
        break;
      case 0:
      case 4: open = false; break;
      default: break;
    }
  }

  FREETEXT();
  bar.CLOSE();
  for (auto& b : buttons) b.CLOSE();
  win.CLOSEW();
  windos::CLRKEYBUF();
  akm::LEAVEMODAL();
}

}  // namespace help
