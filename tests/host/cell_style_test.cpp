// SPDX-License-Identifier: MIT
// How a cell's attribute is drawn in terminals with 16, 8 and no colours.
#include "host/cell_style.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::cell_style;
using platform::CellStyle;
using platform::ColourMode;
namespace r = platform::rendition;

std::string looks(const CellStyle& s) {
  std::string out;
  if (s.renditions & r::REVERSE) out += "reverse ";
  if (s.renditions & r::UNDERLINE) out += "underline ";
  if (s.renditions & r::BOLD) out += "bold ";
  if (s.renditions & r::DIM) out += "dim ";
  if (s.renditions & r::BLINK) out += "blink ";
  if (s.blank) out += "blank ";
  return out.empty() ? "plain" : out;
}

// Without colours, each pair of looks that the windows tell apart by colour
// alone must still differ in reverse video or underline, not in weight only.
TEST(CellStyle, ColourlessKeepsEveryCurrentAndOtherPairApart) {
  const struct {
    std::uint8_t current, other;
    const char* where;
  } pairs[] = {
      {0x2F, 0x30, "current item of a list or menu (white on green) / its neighbours (black on cyan)"},
      {0x2E, 0x3E, "hot-key letter of the current item / of the other items"},
      {0x2F, 0x1F, "current menu item / the main window around the menu"},
      {0x0E, 0x4E, "focused answer of the exit prompt (yellow on black) / the other (yellow on red)"},
      {0x2F, 0x20, "focused button / the other buttons (black on green)"},
      {0x2F, 0x4F, "OK button of an error box / the red box"},
      {0x2F, 0x3F, "OK button of an information box / the cyan box"},
      {0x2F, 0x70, "OK button of the splash / the grey splash"},
      {0x0F, 0x30, "selected help-index entry / the other entries"},
      {0x13, 0x31, "help scroll-bar thumb and arrows / its track"},
      {0x1F, 0x71, "settings scroll-bar thumb / its track"},
      {0x2F, 0x1F, "untouched register editor (on green) / edited (on blue)"},
      {0x20, 0x70, "untouched tracer editor (on green) / edited (on grey)"},
      {0x1F, 0x7F, "empty user-string editor (on blue) / the grey window around it"},
  };
  for (const auto& p : pairs) {
    const CellStyle a = cell_style(p.current, ColourMode::None);
    const CellStyle b = cell_style(p.other, ColourMode::None);
    const unsigned strong = r::REVERSE | r::UNDERLINE;
    EXPECT_NE(a.renditions & strong, b.renditions & strong)
        << p.where << ": " << looks(a) << "/ " << looks(b);
    EXPECT_FALSE(a.blank || b.blank) << p.where;
    EXPECT_EQ(a.pair, 0);
    EXPECT_EQ(b.pair, 0);
  }
}

TEST(CellStyle, ColourlessRule) {
  const struct {
    std::uint8_t attribute;
    unsigned renditions;
    bool blank;
  } cases[] = {
      {0x1F, r::BOLD, false},                        // light on dark: plain video
      {0x30, r::REVERSE, false},                     // dark on light: reversed
      {0x2F, r::UNDERLINE | r::BOLD, false},         // green field: underlined
      {0x20, r::UNDERLINE | r::REVERSE, false},
      {0x4E, r::REVERSE | r::BOLD, false},           // red field: reversed whatever the text
      {0x5F, r::REVERSE | r::BOLD, false},           // magenta
      {0x6E, r::REVERSE | r::BOLD, false},           // brown
      {0x7F, r::REVERSE | r::BOLD, false},           // light grey
      {0x08, r::DIM, false},                         // dark grey text is dim
      {0x07, 0, false},
      {0x00, 0, true},                               // text in its background colour
      {0x77, r::REVERSE, true},                      // … on the look of its field
      {0x11, 0, true},
      {0x19, r::BOLD, false},                        // bright on its own dark base still shows
      {0x9F, r::BOLD | r::BLINK, false},
  };
  for (const auto& c : cases) {
    const CellStyle s = cell_style(c.attribute, ColourMode::None);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02Xh", c.attribute);
    EXPECT_EQ(s.renditions, c.renditions) << hex << ": " << looks(s);
    EXPECT_EQ(s.blank, c.blank) << hex;
  }
}

TEST(CellStyle, ColourModesUseOnePairPerColourAndKeepBlink) {
  // 16 colours: one pair for each of the 128 pairs, no renditions but blink.
  EXPECT_EQ(cell_style(0x00, ColourMode::Sixteen), (CellStyle{0, 1, false}));
  EXPECT_EQ(cell_style(0x1E, ColourMode::Sixteen), (CellStyle{0, 1 + 16 + 14, false}));
  EXPECT_EQ(cell_style(0xFF, ColourMode::Sixteen), (CellStyle{r::BLINK, 128, false}));
  // 8 colours: bright foregrounds share the dark one's pair and are bold.
  EXPECT_EQ(cell_style(0x1E, ColourMode::Eight), (CellStyle{r::BOLD, 1 + 8 + 6, false}));
  EXPECT_EQ(cell_style(0x16, ColourMode::Eight), (CellStyle{0, 1 + 8 + 6, false}));
  EXPECT_EQ(cell_style(0x84, ColourMode::Eight), (CellStyle{r::BLINK, 1 + 4, false}));
  // With 64 pairs grey on grey (pair 64) is missing: black on grey, only bright text shows.
  EXPECT_EQ(cell_style(0x77, ColourMode::Eight, 64), (CellStyle{0, 57, true}));
  EXPECT_EQ(cell_style(0x7F, ColourMode::Eight, 64), (CellStyle{r::BOLD, 57, false}));
  EXPECT_EQ(cell_style(0x77, ColourMode::Eight, 65), (CellStyle{0, 64, false}));
  // Every pair number is one the terminal has.
  for (int a = 0; a < 256; ++a) {
    EXPECT_LT(cell_style(static_cast<std::uint8_t>(a), ColourMode::Eight, 64).pair, 64);
    EXPECT_EQ(cell_style(static_cast<std::uint8_t>(a), ColourMode::None).pair, 0);
  }
}

}  // namespace
