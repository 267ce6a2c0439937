// SPDX-License-Identifier: MIT
#include "windos/windows.hpp"

#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "windos/hot_keys.hpp"

namespace windos {

namespace {

// Cells of a rectangle, row by row; empty when the corners are reversed.
std::size_t area(byte X1, byte Y1, byte X2, byte Y2) {
  if (X2 < X1 || Y2 < Y1) return 0;
  return static_cast<std::size_t>(Y2 - Y1 + 1) * static_cast<std::size_t>(X2 - X1 + 1);
}

constexpr std::string_view CLOSE_MARK = "[■]"_cp;

std::string one(byte c) { return std::string(1, static_cast<char>(c)); }

}  // namespace

const std::array<std::array<byte, 8>, 8> RAMKAM = {{
    {},
    {201, 187, 200, 188, 186, 186, 205, 205},  // double lines
    {214, 183, 211, 189, 186, 186, 196, 196},  // double sides, single top and bottom
    {213, 184, 212, 190, 179, 179, 205, 205},  // single sides, double top and bottom
    {218, 191, 192, 217, 179, 179, 196, 196},  // single lines
    {219, 219, 219, 219, 221, 222, 223, 220},  // thin block frame
    {219, 219, 219, 219, 219, 219, 223, 220},  // block sides
    {219, 219, 219, 219, 219, 219, 219, 220},  // solid block, lower half at the bottom
}};

// The cells are read by the linear rule, so a rectangle past column 80 goes on
// at the start of the next rows. The caller hides the pointer.
PBUF SAVEWINDOW(byte X1, byte Y1, byte X2, byte Y2) {
  auto block = std::make_unique<BUF>();
  block->reserve(area(X1, Y1, X2, Y2));
  const platform::VideoBuffer& video = platform::active_buffer();
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) block->push_back(video.cell(platform::VideoBuffer::index(x, y)));
  return block;
}

void RESTOREWINDOW(byte X1, byte Y1, byte X2, byte Y2, PBUF& P) {
  mouse::HIDEMOUSE();
  if (P) {
    platform::VideoBuffer& video = platform::active_buffer();
    std::size_t k = 0;
    for (int y = Y1; y <= Y2; ++y)
      for (int x = X1; x <= X2 && k < P->size(); ++x)
        video.set_cell(platform::VideoBuffer::index(x, y), (*P)[k++]);
    P.reset();
  }
  mouse::SHOWMOUSE();
}

void TWIND::OPEN(byte X1, byte Y1, byte X2, byte Y2, byte FC, byte BC, std::string_view title,
                 byte /*ignored*/) {
  OCOORD = {static_cast<std::int16_t>((console::WINDMIN & 0xFF) + 1),
            static_cast<std::int16_t>((console::WINDMIN >> 8) + 1),
            static_cast<std::int16_t>((console::WINDMAX & 0xFF) + 1),
            static_cast<std::int16_t>((console::WINDMAX >> 8) + 1)};
  O_ATTR = console::TEXTATTR;
  console::WINDOW(X1, Y1, X2, Y2);
  CLRWIND(FC, BC);
  NAME = std::string(title.substr(0, 255));
  RAMKA(RAMKAT, FC, BC);
  console::WINDOW(static_cast<byte>(X1 + 1), static_cast<byte>(Y1 + 1), static_cast<byte>(X2 - 1),
                  static_cast<byte>(Y2 - 1));
  COORD = {X1, Y1, X2, Y2};
  CURSX = console::WHEREX();
  CURSY = console::WHEREY();
  COL = FC;
  BG = BC;
}

// Draws on the border of the current console window. The title keeps its own
// colours through slot 22; the corners go last and overwrite the right part's
// last cell; the close mark stands over the top side (and a long title).
void TWIND::RAMKA(byte T, byte FC, byte BC) {
  const std::array<byte, 8>& r = RAMKAM[T < RAMKAM.size() ? T : 1];
  const int W = (console::WINDMAX & 0xFF) - (console::WINDMIN & 0xFF);
  const int H = (console::WINDMAX >> 8) - (console::WINDMIN >> 8);
  const int L = static_cast<int>(NAME.size());
  const auto at = [](int x, int y, std::string_view s) {
    WRITEWIND(static_cast<byte>(x), static_cast<byte>(y), s);
  };

  MEMATR(22);
  const int HALF = L > 0 ? (W - L) / 2 : W / 2;
  for (int x = 2; x <= HALF + 1; ++x) at(x, 1, one(r[6]));
  SETATR(FC, BC);
  if (L > 0) at(HALF + 2, 1, NAME);
  RSTATR(22);
  for (int x = HALF + L + 2; x <= 2 * HALF + L + 1; ++x) at(x, 1, one(r[6]));
  for (int x = 2; x <= W; ++x) at(x, H + 1, one(r[7]));
  at(3, 1, CLOSE_MARK);
  for (int y = 2; y <= H; ++y) {
    at(1, y, one(r[4]));
    at(W + 1, y, one(r[5]));
  }
  at(1, 1, one(r[0]));
  at(W + 1, 1, one(r[1]));
  at(1, H + 1, one(r[2]));
  at(W + 1, H + 1, one(r[3]));
}

void TWIND::GOTOW() {
  console::WINDOW(static_cast<byte>(COORD.X1), static_cast<byte>(COORD.Y1),
                  static_cast<byte>(COORD.X2), static_cast<byte>(COORD.Y2));
  SETATR(COL, BG);
  RAMKA(RAMKAT, COL, BG);
  console::WINDOW(static_cast<byte>(COORD.X1 + 1), static_cast<byte>(COORD.Y1 + 1),
                  static_cast<byte>(COORD.X2 - 1), static_cast<byte>(COORD.Y2 - 1));
  console::GOTOXY(CURSX, CURSY);
}

// A press or a release (not a held button) on the three cells of the close mark.
bool TWIND::TESTCLOSE() const {
  const int x = akm::MSTAT.X;
  return akm::MPRESS && akm::MSTAT.CLICK && akm::MSTAT.Y == COORD.Y1 && x >= COORD.X1 + 2 &&
         x <= COORD.X1 + 4;
}

void TWIND::CLOSEW() {
  console::WINDOW(static_cast<byte>(OCOORD.X1), static_cast<byte>(OCOORD.Y1),
                  static_cast<byte>(OCOORD.X2), static_cast<byte>(OCOORD.Y2));
  console::TEXTATTR = O_ATTR;
}

void TWINWD::OPEN(byte X1, byte Y1, byte X2, byte Y2, byte FC, byte BC, std::string_view title,
                  byte ignored, bool S) {
  if (watch_windows) watch_windows(*this, true);
  if (!B) hot_key_window_opened();
  TEN = S;
  mouse::HIDEMOUSE();
  // The frame with the two shadow columns and the shadow row, shadow or not.
  B = SAVEWINDOW(X1, Y1, static_cast<byte>(X2 + 2), static_cast<byte>(Y2 + 1));
  if (TEN) {
    for (int x = X1 + 1; x <= X2 + 1; ++x)
      PUTCHARATR(static_cast<byte>(x), static_cast<byte>(Y2 + 1), 7, windos::COORD::A);
    for (int y = Y1 + 1; y <= Y2; ++y)
      PUTCHARATR(static_cast<byte>(X2 + 1), static_cast<byte>(y), 7, windos::COORD::A);
    for (int y = Y1 + 1; y <= Y2 + 1; ++y)
      PUTCHARATR(static_cast<byte>(X2 + 2), static_cast<byte>(y), 7, windos::COORD::A);
  }
  mouse::SHOWMOUSE();
  TWIND::OPEN(X1, Y1, X2, Y2, FC, BC, title, ignored);
}

void TWINWD::CLOSEW() {
  if (B) hot_key_window_closed();
  if (B)
    RESTOREWINDOW(static_cast<byte>(TWIND::COORD.X1), static_cast<byte>(TWIND::COORD.Y1),
                  static_cast<byte>(TWIND::COORD.X2 + 2), static_cast<byte>(TWIND::COORD.Y2 + 1), B);
  TWIND::CLOSEW();
  if (watch_windows) watch_windows(*this, false);
}

}  // namespace windos
