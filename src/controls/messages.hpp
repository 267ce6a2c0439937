// SPDX-License-Identifier: MIT
// The information and error message box.
#pragma once

#include <cstdint>
#include <string_view>

namespace messages {

inline constexpr std::uint8_t MTINFORMATION = 1;
inline constexpr std::uint8_t MTERROR = 2;

// Shows S (split into lines at '|') and returns once the box is dismissed.
// A caller marks its text TR("window:lines", "…"): each translated line then
// fits the widest line of the original.
void MESSAGEDLG(std::string_view S, std::uint8_t TYP);

}  // namespace messages
