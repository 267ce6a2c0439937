// SPDX-License-Identifier: MIT
#include "controls/scroll.hpp"

#include <string>

#include "input/akm.hpp"
#include "windos/cells.hpp"

namespace scroll {

namespace {

constexpr byte SLOT = 21;  // attribute save slot of the bars

// n / d taken to the nearest integer, halves away from zero (d > 0).
std::int64_t round_div(std::int64_t n, std::int64_t d) {
  // Adds half the divisor before a division that truncates toward zero, with everything doubled to
  // stay in integers. Negatives are mirrored: 5 / 2 gives 3 and -5 / 2 gives -3.
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

// The position a track cell k (1 … LEN) selects.
std::int32_t track_position(std::int32_t FULL, int k, byte LEN) {
  // The product is formed in 64 bits because FULL * k can exceed 32. With FULL = 100 and LEN = 20,
  // cell 5 selects 25 and cell 1 selects 5, so position 0 is reached by the arrow.
  return static_cast<std::int32_t>(round_div(static_cast<std::int64_t>(FULL) * k, LEN));
}

std::string cell(byte c) { return std::string(1, static_cast<char>(c)); }

}  // namespace

void initialise() {
  COLORS = {15, 1, 1, 15, 1, 15};
  CHARS = {177, 254, 17, 16, 30, 31};
}

// Scales TEK to the track and limits the result, so a TEK outside 0 to FULL still gives a drawable
// cell: 50 of 100 on 20 cells is cell 10, and 0 is cell 1. Raising FULL to 1 avoids a division by
// zero.
byte thumb_pos(std::int32_t TEK, std::int32_t FULL, byte LEN) {
  if (FULL < 1) FULL = 1;
  std::int64_t pos = round_div(static_cast<std::int64_t>(TEK) * LEN, FULL);
  if (pos > LEN) pos = LEN;
  if (pos < 1) pos = 1;
  return static_cast<byte>(pos);
}

// ---- horizontal -------------------------------------------------------------

void TH_SCROLL::INIT(byte X_, byte Y_, byte LEN_, std::int32_t FULL_, std::int32_t TEK_,
                     std::int16_t NOMER_) {
  X = X_;
  Y = Y_;
  LEN = LEN_ < 1 ? 1 : LEN_;
  FULL = FULL_ < 1 ? 1 : FULL_;
  TEK = TEK_;  // kept as given; only the thumb cell is limited
  OLDTEK = TEK;
  NOMER = NOMER_;
  ACTIV = true;
  DEACTM = true;
  // CHANGE runs before the first DRAW, and no message is posted. Called from a constructor, both
  // resolve to that constructor's class, not to a further derived one.
  CHANGE();
  DRAW();
}

// The arrows stand at X and X + LEN + 1 with the track between them. The thumb replaces one track
// cell, so it is written after the track.
void TH_SCROLL::DRAW() {
  windos::MEMATR(SLOT);
  const byte pos = thumb_pos(TEK, FULL, LEN);
  windos::SETATR(COLORS[0], COLORS[1]);
  windos::WRITEABS(static_cast<byte>(X + 1), Y, std::string(LEN, static_cast<char>(CHARS[0])));
  windos::SETATR(COLORS[4], COLORS[5]);
  windos::WRITEABS(static_cast<byte>(X + pos), Y, cell(CHARS[1]));
  windos::SETATR(COLORS[2], COLORS[3]);
  windos::WRITEABS(X, Y, cell(CHARS[2]));
  windos::WRITEABS(static_cast<byte>(X + LEN + 1), Y, cell(CHARS[3]));
  windos::RSTATR(SLOT);
}

// One mouse event on a bar; `along` is the mouse position along the bar and
// `across` tells whether the mouse is in the bar's row (or column).
static void handle_mouse(TH_SCROLL& bar, int start, int along, bool across) {
  bar.OLDTEK = bar.TEK;
  const int end = start + bar.LEN + 1;
  if (across && along >= start && along <= end) {
    bar.PRESS();
    if (bar.DEACTM) akm::MPRESS = false;
  }
  // The track follows the mouse for as long as the button is held, while the arrows below step
  // once per click.
  if (across && along > start && along < end)
    bar.TEK = track_position(bar.FULL, along - start, bar.LEN);
  if (akm::MSTAT.CLICK && across) {
    if (along == start)
      --bar.TEK;
    else if (along == end)
      ++bar.TEK;
  }
  // The limits and the comparison also run when the mouse is elsewhere, so an out-of-range TEK
  // kept by INIT is corrected and reported on the first left-button event.
  if (bar.TEK < 0) bar.TEK = 0;
  if (bar.TEK > bar.FULL) bar.TEK = bar.FULL;
  if (bar.FULL == 1) bar.TEK = 0;
  if (bar.TEK != bar.OLDTEK) {
    bar.DRAW();
    // Posted before CHANGE, so an override can replace the message.
    akm::MESSAGE = bar.NOMER;
    bar.CHANGE();
  }
}

void TH_SCROLL::MENEDGER() {
  if (!(akm::MPRESS && akm::MSTAT.K1)) return;
  handle_mouse(*this, X, akm::MSTAT.X, akm::MSTAT.Y == Y);
}

// Moves the bar from code and reports it as a mouse move would be; a value that leaves TEK
// unchanged after limiting does nothing visible.
void TH_SCROLL::SETTEK(std::int32_t V) {
  OLDTEK = TEK;
  TEK = V < 0 ? 0 : V > FULL ? FULL : V;
  if (TEK != OLDTEK) {
    DRAW();
    akm::MESSAGE = NOMER;
    CHANGE();
  }
}

// ---- vertical ---------------------------------------------------------------

void TV_SCROLL::INIT(byte X_, byte Y_, byte LEN_, std::int32_t FULL_, std::int32_t TEK_,
                     std::int16_t NOMER_) {
  // The base INIT calls DRAW virtually, so this paints the vertical bar.
  TH_SCROLL::INIT(X_, Y_, LEN_, FULL_, TEK_, NOMER_);
}

void TV_SCROLL::DRAW() {
  windos::MEMATR(SLOT);
  const byte pos = thumb_pos(TEK, FULL, LEN);
  windos::SETATR(COLORS[0], COLORS[1]);
  for (int k = 1; k <= LEN; ++k) windos::WRITEABS(X, static_cast<byte>(Y + k), cell(CHARS[0]));
  windos::SETATR(COLORS[4], COLORS[5]);
  windos::WRITEABS(X, static_cast<byte>(Y + pos), cell(CHARS[1]));
  windos::SETATR(COLORS[2], COLORS[3]);
  windos::WRITEABS(X, Y, cell(CHARS[4]));
  windos::WRITEABS(X, static_cast<byte>(Y + LEN + 1), cell(CHARS[5]));
  windos::RSTATR(SLOT);
}

void TV_SCROLL::MENEDGER() {
  if (!(akm::MPRESS && akm::MSTAT.K1)) return;
  // The same logic with the axes exchanged: the mouse row runs along the bar and its column must
  // match X.
  handle_mouse(*this, Y, akm::MSTAT.Y, akm::MSTAT.X == X);
}

}  // namespace scroll
