// SPDX-License-Identifier: MIT
#include "host/cell_style.hpp"

#include <array>

namespace platform {

namespace {

// Perceived brightness of the 16 text colours (0.299 R + 0.587 G + 0.114 B of the
// usual text-mode palette), to tell light text on a dark field from dark on light.
constexpr std::array<int, 16> LIGHTNESS = {0,  19,  100, 119, 51,  70,  101, 170,
                                           85, 104, 185, 195, 136, 155, 236, 255};

constexpr unsigned GREEN = 2, RED = 4, MAGENTA = 5, BROWN = 6, LIGHT_GREY = 7, DARK_GREY = 8;

CellStyle colourless(unsigned fg, unsigned bg) {
  CellStyle s;
  const bool box_field = bg == RED || bg == MAGENTA || bg == BROWN || bg == LIGHT_GREY;
  // Text in its own background colour is not shown; the cell keeps the look of
  // dark text on that field, which is how its neighbours usually look.
  s.blank = fg == bg;
  const bool darker = s.blank ? LIGHTNESS[bg] > LIGHTNESS[DARK_GREY] : LIGHTNESS[fg] < LIGHTNESS[bg];
  if (box_field || darker) s.renditions |= rendition::REVERSE;
  if (bg == GREEN) s.renditions |= rendition::UNDERLINE;
  if (fg > DARK_GREY) s.renditions |= rendition::BOLD;
  if (fg == DARK_GREY) s.renditions |= rendition::DIM;
  return s;
}

}  // namespace

CellStyle cell_style(std::uint8_t attribute, ColourMode mode, int pairs) {
  const unsigned fg = attribute & 0x0Fu, bg = (attribute >> 4) & 0x07u;
  CellStyle s;
  switch (mode) {
    case ColourMode::Sixteen:
      s.pair = colour_pair(static_cast<int>(fg), static_cast<int>(bg), mode);
      break;
    case ColourMode::Eight:
      s.pair = colour_pair(static_cast<int>(fg), static_cast<int>(bg), mode);
      if (s.pair >= pairs) {  // grey on grey on a 64-pair terminal
        s.pair = colour_pair(0, static_cast<int>(bg), mode);
        s.blank = (fg & 8u) == 0;
      }
      if (fg & 8u) s.renditions |= rendition::BOLD;
      break;
    case ColourMode::None:
      s = colourless(fg, bg);
      break;
  }
  if (attribute & 0x80u) s.renditions |= rendition::BLINK;
  return s;
}

}  // namespace platform
