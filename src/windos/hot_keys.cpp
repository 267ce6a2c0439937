// SPDX-License-Identifier: MIT
#include "windos/hot_keys.hpp"

#include <algorithm>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "input/akm.hpp"
#include "common/cp866.hpp"
#include "windos/cells.hpp"

namespace windos {

namespace {

// The keys of the standard Russian layout by the Latin character the same key
// gives: small letters and the unshifted punctuation keys, then the shifted
// punctuation (capital Latin letters are folded to small ones first).
constexpr std::string_view LATIN_KEYS = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`{}:\"<>~";
constexpr std::string_view RUSSIAN_KEYS = "йцукенгшщзхъфывапролджэячсмитьбюёХЪЖЭБЮЁ"_cp;
static_assert(LATIN_KEYS.size() == RUSSIAN_KEYS.size());

// Cyrillic capitals and the Latin capitals they are drawn like.
constexpr std::string_view CYRILLIC_LOOKS = "АВЕКМНОРСТУХ"_cp;
constexpr std::string_view LATIN_LOOKS = "ABEKMHOPCTYX";
static_assert(CYRILLIC_LOOKS.size() == LATIN_LOOKS.size());

int open_windows = 0;

// Every HotKeys alive; a window holds a handful of controls, so a list will do.
std::vector<const HotKeys*>& registry() {
  static std::vector<const HotKeys*> all;
  return all;
}

bool contains_folded(std::string_view letters, byte c) {
  return std::any_of(letters.begin(), letters.end(),
                     [c](char l) { return UPCASE(static_cast<byte>(l)) == c; });
}

}  // namespace

byte russian_layout_letter(byte c) {
  if (c >= 'A' && c <= 'Z') return UPCASE(russian_layout_letter(static_cast<byte>(c - 'A' + 'a')));
  if (c == 0) return 0;
  const std::size_t at = LATIN_KEYS.find(static_cast<char>(c));
  return at == std::string_view::npos ? 0 : static_cast<byte>(RUSSIAN_KEYS[at]);
}

byte latin_layout_letter(byte c) {
  if (c == 0) return 0;
  // Only the letter keys: a Cyrillic letter on a punctuation key (х on '[') gives none.
  for (std::size_t i = 0; i < RUSSIAN_KEYS.size(); ++i) {
    const char latin = LATIN_KEYS[i];
    if (latin < 'a' || latin > 'z') continue;
    const auto small = static_cast<byte>(RUSSIAN_KEYS[i]);
    if (c == small) return static_cast<byte>(latin);
    if (c == UPCASE(small)) return static_cast<byte>(latin - 'a' + 'A');
  }
  return 0;
}

byte latin_look_alike(byte c) {
  const std::size_t at = CYRILLIC_LOOKS.find(static_cast<char>(UPCASE(c)));
  return at == std::string_view::npos ? 0 : static_cast<byte>(LATIN_LOOKS[at]);
}

bool hot_key_hit(byte letter, byte key, std::string_view window_letters, bool text_focus, bool latin_keys) {
  const byte wanted = UPCASE(letter);
  const byte typed = UPCASE(key);
  // A line editor with the focus takes a Latin letter as text: a number is
  // typed with x, h and a … f, which a translation's hot keys may be. The
  // original's Cyrillic hot keys still answer their own letter there.
  if (typed == wanted) return !(text_focus && latin_keys);
  // The key means itself where it is a hot key of the window, and where a line
  // editor takes it as text.
  if (text_focus || contains_folded(window_letters, typed)) return false;
  if (latin_keys) {
    const byte latin = latin_layout_letter(key);
    return latin != 0 && UPCASE(latin) == wanted;
  }
  if (const byte cyrillic = russian_layout_letter(key); cyrillic != 0) return UPCASE(cyrillic) == wanted;
  if (const byte latin = latin_look_alike(key); latin != 0) return latin == wanted;
  return false;
}

bool hot_key_hit(byte letter, byte key, std::string_view window_letters, bool text_focus) {
  return hot_key_hit(letter, key, window_letters, text_focus, !catalogue::original());
}

HotKeys::HotKeys() { registry().push_back(this); }

HotKeys::HotKeys(const HotKeys& other)
    : window_(other.window_), letters_(other.letters_), text_entry_(other.text_entry_), nomer_(other.nomer_) {
  registry().push_back(this);
}

HotKeys& HotKeys::operator=(const HotKeys& other) {
  window_ = other.window_;
  letters_ = other.letters_;
  text_entry_ = other.text_entry_;
  nomer_ = other.nomer_;
  return *this;
}

HotKeys::~HotKeys() {
  auto& all = registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void HotKeys::set_letters(std::string letters) {
  window_ = open_windows;
  letters_ = std::move(letters);
}

void HotKeys::set_text_entry(std::int16_t nomer) {
  window_ = open_windows;
  text_entry_ = true;
  nomer_ = nomer;
}

bool HotKeys::hit(byte letter, byte key) const {
  std::string letters;
  bool text_focus = false;
  for (const HotKeys* h : registry()) {
    if (h->window_ != window_) continue;
    letters += h->letters_;
    text_focus = text_focus || (h->text_entry_ && h->nomer_ == akm::ACTIVNOMER);
  }
  return hot_key_hit(letter, key, letters, text_focus);
}

void hot_key_window_opened() { ++open_windows; }
void hot_key_window_closed() { --open_windows; }

}  // namespace windos
