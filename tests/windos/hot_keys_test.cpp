// SPDX-License-Identifier: MIT
// The hot-key test: the letter itself in either case, the Latin key of a
// Cyrillic letter on the Russian layout, and the Cyrillic look-alike of a
// Latin letter, each only where the key is no hot key of the window.
#include "windos/hot_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/cp866.hpp"

namespace {

using windos::byte;

byte cp(std::string_view one_letter) { return static_cast<byte>(cp866::from_utf8(one_letter).at(0)); }

TEST(HotKeys, RussianLayoutLetters) {
  const struct {
    const char* latin;
    const char* cyrillic;  // "" = none
  } cases[] = {
      {"q", "й"}, {"d", "в"}, {"D", "В"}, {"f", "а"}, {"p", "з"}, {"m", "ь"}, {",", "б"}, {"<", "Б"},
      {".", "ю"}, {";", "ж"}, {"'", "э"}, {"[", "х"}, {"}", "Ъ"}, {"`", "ё"}, {"~", "Ё"}, {"z", "я"},
      {"1", ""}, {"/", ""}, {" ", ""}, {"д", ""}, {"\x7f", ""},
  };
  for (const auto& c : cases) {
    const byte want = *c.cyrillic ? cp(c.cyrillic) : 0;
    EXPECT_EQ(windos::russian_layout_letter(cp(c.latin)), want) << c.latin;
  }
  EXPECT_EQ(windos::russian_layout_letter(0), 0);
  // Every Cyrillic letter of the alphabet is on some key, in both cases.
  for (std::string_view letters : {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"}) {
    const std::string cyrillic = cp866::from_utf8(letters);
    for (char want : cyrillic) {
      bool found = false;
      for (int c = 1; c < 128; ++c) found = found || windos::russian_layout_letter(static_cast<byte>(c)) == static_cast<byte>(want);
      EXPECT_TRUE(found) << cp866::to_utf8(std::string(1, want));
    }
  }
}

TEST(HotKeys, LatinLookAlikes) {
  EXPECT_EQ(windos::latin_look_alike(cp("О")), 'O');
  EXPECT_EQ(windos::latin_look_alike(cp("о")), 'O');
  EXPECT_EQ(windos::latin_look_alike(cp("С")), 'C');
  EXPECT_EQ(windos::latin_look_alike(cp("р")), 'P');
  EXPECT_EQ(windos::latin_look_alike(cp("Ж")), 0);
  EXPECT_EQ(windos::latin_look_alike('O'), 0);
}

struct HitCase {
  const char* name;
  const char* letter;
  const char* key;
  const char* window;  // every hot-key letter of the window
  bool text_focus;
  bool hit;
};

TEST(HotKeys, Hits) {
  const HitCase cases[] = {
      {"the letter itself", "В", "в", "В", false, true},
      {"Latin in either case", "I", "i", "I", false, true},
      {"the Latin key of в", "В", "d", "СВ", false, true},
      {"its capital", "В", "D", "СВ", false, true},
      {"the key of б is a comma", "Б", ",", "Б", false, true},
      {"a Latin key of another letter", "В", "f", "СВ", false, false},
      {"a Latin key that is a hot key of the window means itself", "В", "d", "ВD", false, false},
      {"… and answers its own letter", "D", "d", "ВD", false, true},
      {"Cyrillic О answers the O of OK", "O", "О", "O", false, true},
      {"small о too", "O", "о", "O", false, true},
      {"a Cyrillic hot key of the window means itself", "O", "О", "OО", false, false},
      {"no chain: j is о's key, but OK's O is Latin", "O", "j", "O", false, false},
      {"a line editor with the focus takes the Latin key", "В", "d", "В", true, false},
      {"… and the look-alike", "O", "О", "O", true, false},
      {"… but not the letter itself", "В", "в", "В", true, true},
      {"a digit is no letter", "В", "1", "В", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windos::hot_key_hit(cp(c.letter), cp(c.key), cp866::from_utf8(c.window), c.text_focus), c.hit)
        << c.name;
}

// With a translation in use the hot keys are Latin and the rule is mirrored:
// a Cyrillic key stands for the Latin letter on the same key.
TEST(HotKeys, LatinHotKeysMirrorTheLayout) {
  const HitCase cases[] = {
      {"the letter itself", "X", "x", "TEX", false, true},
      {"в is on the key of d", "D", "в", "DS", false, true},
      {"its capital", "D", "В", "DS", false, true},
      {"щ is on the key of o", "O", "щ", "O", false, true},
      {"no look-alike: Cyrillic О is on the key of j", "O", "О", "O", false, false},
      {"the key of another letter", "D", "а", "DS", false, false},
      {"a Cyrillic hot key of the window means itself", "D", "в", "DВ", false, false},
      {"a Latin key never becomes Cyrillic", "D", "d", "D", false, true},
      {"b is no stand-in for и", "I", "b", "I", false, false},
      {"a line editor with the focus takes the Cyrillic key", "D", "в", "D", true, false},
      {"… and the hot key's own letter (the x of 0x55)", "X", "x", "WXH", true, false},
      {"… in either case (the H of 55H)", "H", "H", "WXH", true, false},
      {"х is on '[', which is no letter", "H", "х", "H", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windos::hot_key_hit(cp(c.letter), cp(c.key), cp866::from_utf8(c.window), c.text_focus, true), c.hit)
        << c.name;
  EXPECT_EQ(windos::latin_layout_letter(cp("й")), 'q');
  EXPECT_EQ(windos::latin_layout_letter(cp("Я")), 'Z');
  EXPECT_EQ(windos::latin_layout_letter(cp("б")), 0);
  EXPECT_EQ(windos::latin_layout_letter('q'), 0);
}

}  // namespace
