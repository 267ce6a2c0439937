// SPDX-License-Identifier: MIT
// How one video-memory cell is drawn in a terminal: its attribute byte and the
// terminal's colour mode in, the renditions and colour pair out.
//
// Without colours (a terminal that has none, or NO_COLOR) every pair that the
// windows tell apart by colour still gets a look of its own:
//   - reverse video when the text is darker than its background, so dark text
//     on a light field (black on cyan) is a bright bar and light text on a
//     dark or selection field (white on green) stays plain;
//   - light grey, red, magenta and brown fields are always reversed: the boxes
//     drawn on them stand out whole, a blue editor field or an answer focused
//     on black inside one shows as a plain gap;
//   - a green field (the colour of the current item, the focused button, the
//     untouched editor) is underlined;
//   - bold for bright text (9 … 15), dim for dark grey (8);
//   - blink for the blink bit; text in its own background colour is blank, on
//     a field reversed if lighter than dark grey.
//
// Plain code: no terminal library, so it can be tested alone.
#pragma once

#include <cstdint>

namespace platform {

enum class ColourMode {
  None,     // no colours: renditions only
  Eight,    // 8 colours: bright foregrounds drawn bold
  Sixteen,  // 16 foreground colours
};

namespace rendition {
constexpr unsigned BOLD = 1, DIM = 2, UNDERLINE = 4, REVERSE = 8, BLINK = 16;
}

struct CellStyle {
  unsigned renditions = 0;  // rendition:: bits
  short pair = 0;           // colour pair, 0 = the terminal's default colours
  bool blank = false;       // the character is not shown (text in its background colour)
  bool operator==(const CellStyle&) const = default;
};

// The colour pair of foreground fg (0 … 15) on background bg (0 … 7): 1 + bg × 16 + fg
// with 16 colours, 1 + bg × 8 + (fg mod 8) with 8, 0 without colours.
constexpr short colour_pair(int fg, int bg, ColourMode mode) {
  switch (mode) {
    case ColourMode::Sixteen: return static_cast<short>(1 + bg * 16 + fg);
    case ColourMode::Eight: return static_cast<short>(1 + bg * 8 + (fg & 7));
    case ColourMode::None: break;
  }
  return 0;
}

// pairs: how many colour pairs the terminal has (pair numbers 0 … pairs − 1); with
// 8 colours and 64 pairs the last one (grey on grey) is missing and is drawn as
// black on grey, showing only bright text.
CellStyle cell_style(std::uint8_t attribute, ColourMode mode, int pairs = 256);

}  // namespace platform
