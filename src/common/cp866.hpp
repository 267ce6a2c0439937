// SPDX-License-Identifier: MIT
// CP866, the code page of every text on screen and in files.
//
// One table maps all 256 codes to Unicode (codes below 32 map to the glyphs a
// text-mode screen shows for them, 16 is '►', 30 is '▲' and so on). Texts stand
// in the source as UTF-8 literals and become CP866 byte strings at compile time:
//
//     std::string_view s = "Порт LPT"_cp;     // CP866 bytes, converted by the compiler
//
// A literal with a character that CP866 lacks does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code point of every CP866 code.
inline constexpr std::array<char32_t, 256> TO_UNICODE = {
    // 00h-1Fh: the glyphs of the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 20h-7Fh: ASCII, 7Fh the house glyph
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 80h-AFh: А-Я, а-п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // B0h-DFh: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // E0h-FFh: р-я, Ё ё and the rest
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};

// CP866 code of a code point, or -1 if the code page lacks it. ASCII (and the
// control codes) map to themselves, so "\x10" and "►" both give 16.
constexpr int from_unicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int i = 0x80; i < 256; ++i)
    if (TO_UNICODE[static_cast<std::size_t>(i)] == c) return i;
  for (int i = 1; i < 32; ++i)
    if (TO_UNICODE[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

// Decodes one UTF-8 sequence starting at s[i]; advances i. Returns U+FFFD on bad input.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

// Appends the UTF-8 form of a code point.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// CP866 bytes → UTF-8 (for tests, messages on standard error, and the terminal).
inline std::string to_utf8(std::string_view cp) {
  std::string out;
  out.reserve(cp.size() * 2);
  for (char ch : cp) append_utf8(out, TO_UNICODE[static_cast<unsigned char>(ch)]);
  return out;
}

// UTF-8 → CP866 at run time; characters the code page lacks become '?'.
inline std::string from_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const int code = from_unicode(decode_utf8(s, i));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

// ---- compile-time conversion of literals ------------------------------------

template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <std::size_t N>
struct Cp866Text {
  char bytes[N]{};
  std::size_t size = 0;
};

template <Utf8Literal S>
consteval auto convert_literal() {
  Cp866Text<sizeof(S.text)> out{};
  const std::string_view in = S.view();
  for (std::size_t i = 0; i < in.size();) {
    const int code = from_unicode(decode_utf8(in, i));
    if (code < 0) throw "character not in CP866";  // makes the literal ill-formed
    out.bytes[out.size++] = static_cast<char>(code);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto LITERAL = convert_literal<S>();

}  // namespace cp866

// "текст"_cp: the CP866 bytes of a UTF-8 literal, as a string_view with static storage.
// clang 14 crashes (a front-end fault) on a variable initialised straight from
// such a literal, std::string s("…"_cp): declare the string, then append.
template <cp866::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return {cp866::LITERAL<S>.bytes, cp866::LITERAL<S>.size};
}

// A text of the catalogue in code beneath it (common/): the CP866 original
// here, translated where it is shown by catalogue::translate_original(context,
// text). xgettext collects it as it does TR.
#define TR_ORIGINAL(context, text) text##_cp
