// SPDX-License-Identifier: MIT
// The modal menu ASK and its tables, the two-choice prompt, the exit prompt and
// the program end, the help line on row 25 and the help hook.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "windos/cells.hpp"

namespace windos {

struct ASKTYPE {
  std::string NAME;  // up to 50 characters, with the '~' marker
  std::string HELP;  // up to 80 characters
  byte X = 0, Y = 0;
};

inline std::array<std::array<ASKTYPE, 21>, 6> ASKM;  // [1 … 5][1 … 20]; value-initialised by its members
inline bool ASKCASES = true;
inline byte STARTINASK = 1;
inline word HELP_ITEM = 1;

using GIVHELP = void (*)(word);
void NILHELP(word topic);
inline GIVHELP CALLHELP = NILHELP;
inline bool MOUSEINWORK = false;  // the unit's own copy; nothing reads it

// The unit's start-up, after those of the mouse and the event units.
void initialise();

void SETASK(byte N, byte I, byte X, byte Y, std::string_view text, std::string_view help);
byte ASK(byte N, byte NUM, byte F, byte HF, byte B, byte AB, std::int16_t LEFT,
         std::int16_t RIGHT, std::int16_t UP, std::int16_t DOWN);
byte ASKOF2(byte X1, byte X2, byte Y, std::string_view text1, std::string_view text2, byte F,
            byte HF, byte B, byte AB);
void ASKTOEXIT();
[[noreturn]] void ENDPRG();
void HELPIN25(std::string_view S);
bool MOUSEINRECT(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2);
void CLRKEYBUF();

}  // namespace windos
