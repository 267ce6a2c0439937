// SPDX-License-Identifier: MIT
// The help viewer and the topic index.
#include <algorithm>

#include "catalogue/text.hpp"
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

std::int32_t topic_range() { return std::max<std::int32_t>(0, loaded_topic().LINES - TEXTROWS); }

// One text row: the markup taken out, the text cut or padded to the row, then
// the spans recoloured within the row.
void WRITEHELPLINE(byte column, byte row, std::string line) {
  const auto bars = helpfile::GETSPANS(line, '|', loaded_header().TITLEATTR);
  const auto marks = helpfile::GETSPANS(line, '~', loaded_header().MARKATTR);
  line.resize(static_cast<std::size_t>(REGX2 - REGX1 + 2 - column), ' ');
  windos::WRITEWIND(column, row, line);
  const int left = REGX1 + column - 1;
  const byte y = static_cast<byte>(REGY1 + row - 1);
  for (const auto* list : {&bars, &marks})
    for (const helpfile::Span& s : *list) {
      const int x = left + s.start - 1;
      const int n = std::min<int>(s.len, REGX2 - x + 1);
      if (n > 0) windos::PUTNCHARATR(static_cast<byte>(x), y, s.attr, static_cast<byte>(n), windos::COORD::A);
    }
}

// Text line n (from 1) of the topic into a row, or a blank row past the text.
void write_text_row(std::size_t n, byte row) {
  const auto line = n >= 1 ? text_line(n - 1) : std::nullopt;
  WRITEHELPLINE(2, row, line ? *line : std::string());
}

void DRAWPAGE(std::int32_t top) {
  for (int r = 1; r <= TEXTROWS; ++r)
    write_text_row(static_cast<std::size_t>(top) + static_cast<std::size_t>(r), static_cast<byte>(r));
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
  write_text_row(static_cast<std::size_t>(i) + 1, at_top ? 1 : TEXTROWS);
}

void MOVETOP(std::int32_t old_top, std::int32_t new_top) {
  if (new_top == old_top + 1) SCROLLHELP(new_top + TEXTROWS - 1, false);
  else if (old_top == new_top + 1) SCROLLHELP(new_top, true);
  else if (new_top != old_top) DRAWPAGE(new_top);
}

void SHOWTOPIC(scroll::TV_SCROLL& bar) {
  const byte saved = console::TEXTATTR;
  console::TEXTATTR = loaded_header().TITLEATTR;
  // A title may expand past the row: it is cut at the frame.
  windos::WRITEABS(4, 2, helpfile::DECODELINE(loaded_topic().TITLE).substr(0, helpfile::TEXTWIDTH));
  console::TEXTATTR = saved;
  bar.INIT(76, 4, 15, topic_range(), 0, 8);
  top_line = 0;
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
void bar_keys(scroll::TV_SCROLL& bar, std::int32_t last, std::int32_t page) {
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

std::int16_t viewer_pass(windos::TWINWD& win, scroll::TV_SCROLL& bar, std::array<button::TBUTTON, 4>& buttons) {
  do {
    akm::ANALIZKM();
    bar.MENEDGER();
    for (auto& b : buttons) b.MENEDGER();
    if (win.TESTCLOSE()) akm::MESSAGE = CLOSECMD;
    bar_keys(bar, topic_range(), TEXTROWS);
    akm::MENEDGER(1, 4);
  } while (akm::MESSAGE == 0);
  return akm::MESSAGE == CLOSECMD ? std::int16_t{0} : akm::MESSAGE;
}

// ---- the index -----------------------------------------------------------------

struct IndexList {
  word topics = 0;
  std::vector<byte> table;  // the records that were read, whole ones only
  std::int32_t first = 0;   // entry on screen first, from 0
};

void DRAWINDEX(IndexList& ix, std::int32_t s) {
  if (s - ix.first > LISTROWS) ix.first = s - LISTROWS;
  if (s - ix.first < 1) ix.first = s - 1;
  if (ix.first < 0) ix.first = 0;
  const byte saved = console::TEXTATTR;
  for (int r = 1; r <= LISTROWS; ++r) {
    const std::int32_t k = ix.first + r;
    if (k == s) windos::SETATR(15, 0);
    else windos::SETATR(TEXTFG, TEXTBG);
    std::string text;
    if (k <= ix.topics) {
      if (const auto rec = helpfile::read_topic(ix.table, static_cast<std::size_t>(k - 1))) {
        text = " ";
        text += helpfile::unscramble(rec->TITLE);
      }
    }
    if (text.size() < helpfile::TITLEMAX) text.resize(helpfile::TITLEMAX, ' ');
    windos::WRITEWIND(2, static_cast<byte>(r + 1), text);
  }
  console::TEXTATTR = saved;
}

std::int16_t index_pass(windos::TWINWD& win, scroll::TV_SCROLL& bar, button::TBUTTON& go,
                        button::TBUTTON& leave, const IndexList& ix) {
  const std::int32_t last = ix.topics - 1;
  do {
    akm::ANALIZKM();
    bar.MENEDGER();
    go.MENEDGER();
    leave.MENEDGER();
    if (win.TESTCLOSE()) akm::MESSAGE = CLOSECMD;
    bar_keys(bar, last, LISTROWS);
    // A press (or a drag) on a row of the list selects the entry shown there.
    if (akm::MPRESS && akm::MSTAT.K1 && akm::MSTAT.X > win.COORD.X1 && akm::MSTAT.X < win.COORD.X2 &&
        akm::MSTAT.Y >= 2 && akm::MSTAT.Y <= 20)
      set_position(bar, ix.first + akm::MSTAT.Y - 3, last);
    akm::MENEDGER(1, 2);
  } while (akm::MESSAGE == 0);
  const std::int16_t m = akm::MESSAGE;
  return (m == 1 || m == 2 || m == 3) ? m : std::int16_t{0};
}

}  // namespace

bool HELPINDEX(word& SEL) {
  if (!INITHELP(0)) return false;
  IndexList ix;
  ix.topics = loaded_header().TOPICS;

  scroll::COLORS = HELPBARCOLORS;
  windos::TWINWD win;
  win.OPEN(2, 1, 76, 24, WINFG, WINBG, " HELP INDEX "_cp, 5, true);
  scroll::TV_SCROLL bar(76, 2, 17, ix.topics - 1, 0, 3);
  windos::WRITEABS(2, 21, DOP());
  button::TBUTTON go = make_button(7, TR("help.index", "   ~Перейти  "), 1);
  button::TBUTTON leave = make_button(60, TR("help.index", "   ~Выход  "), 2);
  console::WINDOW(LISTX1, LISTY1, LISTX2, LISTY2);
  windos::SETATR(TEXTFG, TEXTBG);

  // The table is read again from the file; only whole records that were read are shown.
  bool chosen = false;
  const std::size_t need = std::size_t{ix.topics} * helpfile::TOPICSIZE;
  std::optional<std::vector<byte>> bytes;
  if (need > platform::MAXAVAIL()) {
    help_error(LoadError::NOMEMORY);
  } else {
    bytes = read_help_file();
    if (!bytes) help_error(LoadError::NOFILE);
  }
  if (bytes) {
    // The file may have changed since topic 0 was loaded: it can even be shorter than a header.
    constexpr std::size_t TABLE = helpfile::HEADERSIZE;  // where the topic records start
    const std::size_t have = bytes->size() > TABLE ? std::min(need, bytes->size() - TABLE) : 0;
    if (have > 0)
      ix.table.assign(bytes->begin() + TABLE, bytes->begin() + static_cast<std::ptrdiff_t>(TABLE + have));
    bytes.reset();

    std::int32_t selected = 1;
    DRAWINDEX(ix, selected);
    for (;;) {
      const std::int16_t cmd = index_pass(win, bar, go, leave, ix);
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

  std::vector<byte>().swap(ix.table);
  bar.CLOSE();
  go.CLOSE();
  leave.CLOSE();
  win.CLOSEW();
  FREETEXT();
  if (!chosen) windos::CLRKEYBUF();
  akm::leave_modal();
  return chosen;
}

void HELPING(word topic) {
  windos::SETCURSV(windos::CURT::OFF);
  word T = topic;
  if (!INITHELP(T)) {
    akm::leave_modal();
    return;
  }

  scroll::COLORS = HELPBARCOLORS;
  windos::TWINWD win;
  win.OPEN(2, 1, 76, 24, WINFG, WINBG, TR("help:8", " Помощь "), 5, true);
  windos::WRITEABS(2, 3, DOP());
  windos::WRITEABS(2, 21, DOP());
  scroll::TV_SCROLL bar;
  std::array<button::TBUTTON, 4> buttons{
      make_button(7, TR("help", "  ~Следующий "), 1), make_button(25, TR("help", " ~Предыдущий "), 2),
      make_button(43, TR("help", "   ~Индекс  "), 3), make_button(60, TR("help", "   ~Выход   "), 4)};
  console::WINDOW(REGX1, REGY1, REGX2, REGY2);
  windos::SETATR(TEXTFG, TEXTBG);
  SHOWTOPIC(bar);

  word SEL = 1;
  for (bool open = true; open;) {
    const std::int16_t cmd = viewer_pass(win, bar, buttons);
    switch (cmd) {
      case 1:
      case 2: {
        const word topics = loaded_header().TOPICS;  // T < topics: the load of T succeeded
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
        if (bar.GETTEK() != top_line) {
          MOVETOP(top_line, bar.GETTEK());
          top_line = static_cast<word>(bar.GETTEK());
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
  akm::leave_modal();
}

}  // namespace help
