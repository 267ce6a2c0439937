// SPDX-License-Identifier: MIT
// Hot keys: the one test of a typed character against a hot-key letter, for
// the menus, the buttons and the selection lists alike.
//
// A letter answers its own character in either case (UPCASE). So that every
// hot key can be reached whichever keyboard layout is on:
//  - a Latin key that is no hot key of the window counts as the Cyrillic letter
//    on the same key of the standard Russian layout (d is в, f is а, ',' is б);
//  - a Cyrillic letter that is no hot key of the window and looks like a Latin
//    hot key answers it (О for the O of OK).
// With a translation in use (Latin hot keys) the rule is mirrored: a Cyrillic
// key that is no hot key of the window counts as the Latin letter on the same
// key (в is d, а is f).
// While a line editor of the window has the focus no stand-in applies: the
// editor takes the letter as text; with Latin hot keys it takes their own
// letters too (x and h of 0x55 and 55h are no button presses).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace windos {

using byte = std::uint8_t;

// The CP866 Cyrillic letter on the key that gives the Latin character c on
// the standard Russian layout (q й … ` ё, Shift forms in capitals); 0 if the
// key has none (digits, most punctuation, anything not Latin).
byte russian_layout_letter(byte c);

// The Latin capital that the CP866 Cyrillic letter c looks like (А A, В B,
// Е E, К K, М M, Н H, О O, Р P, С C, Т T, У Y, Х X, either case); 0 if none.
byte latin_look_alike(byte c);

// The Latin character on the key that gives the CP866 Cyrillic letter c on the
// standard Russian layout (й q … ё `, capitals give capitals); 0 if none.
byte latin_layout_letter(byte c);

// Does the typed character key choose the hot-key letter? window_letters holds
// every hot-key letter of the window (the letter itself among them);
// text_focus: a line editor of the window has the focus.
// latin_keys: the hot keys are Latin letters (a translation is in use); the
// form without it asks the catalogue.
bool hot_key_hit(byte letter, byte key, std::string_view window_letters, bool text_focus, bool latin_keys);
bool hot_key_hit(byte letter, byte key, std::string_view window_letters, bool text_focus);

// A control's hot-key letters, or a line editor, made known to the window that
// is open when they are set, so that each hot-key test sees its whole window.
// Lives as long as its control (copies are registered as well).
class HotKeys {
 public:
  HotKeys();
  HotKeys(const HotKeys& other);
  HotKeys& operator=(const HotKeys& other);
  ~HotKeys();

  // The control's hot-key letters (CP866; may be empty), in the window open now.
  void set_letters(std::string letters);
  // A line editor with focus number nomer, in the window open now.
  void set_text_entry(std::int16_t nomer);

  // hot_key_hit for this control's window: the letters of every control in it,
  // and whether one of its line editors has the focus (ACTIVNOMER).
  bool hit(byte letter, byte key) const;

 private:
  int window_ = 0;
  std::string letters_;
  bool text_entry_ = false;
  std::int16_t nomer_ = 0;
};

// The window stack seen by HotKeys: a framed window opened and closed.
void hot_key_window_opened();
void hot_key_window_closed();

}  // namespace windos
