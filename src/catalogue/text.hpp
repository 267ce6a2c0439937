// SPDX-License-Identifier: MIT
// Texts on screen, in the language in use.
//
// A unit marks each of its texts with TR, giving the window the text belongs
// to and the Russian original as a UTF-8 literal:
//
//     constexpr catalogue::Text RESET = TR("main", " Сброс    F2 ");
//     windos::HELPIN25(TR("main:80", " F2 | Очистить экран "));
//
// A Text converts to the std::string_view of the language in use (CP866, with
// static storage): the original's CP866 bytes, or the translation from the
// loaded catalogue. The first argument is the gettext context (msgctxt):
// "WINDOW", "WINDOW:N" or "WINDOW:lines":
//   - "WINDOW": the field is the original's own cells ('~' markers not
//     counted); a shorter translation comes padded with blanks to it, so the
//     rest of the field is drawn as the original would draw it;
//   - "WINDOW:N": the code gives the text a field of N cells (a row-25 help
//     line, a text followed by a value); no padding;
//   - "WINDOW:lines": a text split into lines at '|' (a message box): each
//     translated line fits the widest original line, and there are no more lines.
// Texts of one WINDOW share its hot keys: a '~' before a letter marks one, and
// the translations' marked letters are unique within the window.
//
// xgettext finds every text by the keyword TR:1c,2 (make pot).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/cp866.hpp"

namespace catalogue {

// The field the code gives a text, as its context says.
struct Field {
  enum class Kind { OWN, CELLS, LINES };
  Kind kind = Kind::OWN;
  std::size_t cells = 0;  // OWN and CELLS: the width; LINES: the widest line
};

// The cells a CP866 text fills: every byte but the '~' markers.
constexpr std::size_t cells_of(std::string_view cp) {
  std::size_t n = 0;
  for (char c : cp) n += c != '~';
  return n;
}

// The widest '|'-separated line, in cells.
constexpr std::size_t widest_line(std::string_view cp) {
  std::size_t widest = 0;
  for (std::size_t start = 0;;) {
    const std::size_t bar = cp.find('|', start);
    const std::string_view line = cp.substr(start, bar == std::string_view::npos ? cp.npos : bar - start);
    if (cells_of(line) > widest) widest = cells_of(line);
    if (bar == std::string_view::npos) return widest;
    start = bar + 1;
  }
}

// The window part of a context: everything before the ':'.
constexpr std::string_view window_of(std::string_view context) { return context.substr(0, context.find(':')); }

// The field of a text from its context and its CP866 original. A context
// whose part after ':' is neither a number nor "lines" counts as OWN (the
// catalogue check reports it).
constexpr Field field_of(std::string_view context, std::string_view original_cp) {
  const std::size_t colon = context.find(':');
  if (colon == std::string_view::npos) return {Field::Kind::OWN, cells_of(original_cp)};
  const std::string_view field_code = context.substr(colon + 1);
  if (field_code == "lines") return {Field::Kind::LINES, widest_line(original_cp)};
  std::size_t n = 0;
  for (char c : field_code) {
    if (c < '0' || c > '9' || n > 1000) return {Field::Kind::OWN, cells_of(original_cp)};
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (field_code.empty()) return {Field::Kind::OWN, cells_of(original_cp)};
  return {Field::Kind::CELLS, n};
}

// Is the context well formed ("WINDOW", "WINDOW:N" with N > 0, "WINDOW:lines")?
constexpr bool context_well_formed(std::string_view context) {
  const std::string_view window = window_of(context);
  if (window.empty()) return false;
  for (char c : window)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')) return false;
  if (window.size() == context.size()) return true;
  const std::string_view field_code = context.substr(window.size() + 1);
  if (field_code == "lines") return true;
  if (field_code.empty() || field_code.size() > 3 || field_code[0] == '0') return false;
  for (char c : field_code)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Text {
  std::string_view context;   // gettext context: the window and the field
  std::string_view original;  // the Russian original, UTF-8 (the msgid)
  std::string_view cp;        // the same in CP866

  constexpr std::string_view window() const { return window_of(context); }
  constexpr Field field() const { return field_of(context, cp); }

  // The text in the language in use (CP866).
  std::string_view get() const;
  operator std::string_view() const { return get(); }  // NOLINT: a text is used where a string is
};

// The text in the language in use (CP866), or the original where the
// catalogue lacks it.
std::string_view translate(const Text& text);

inline std::string_view Text::get() const { return translate(*this); }

}  // namespace catalogue

// A marked text: TR("window[:field]", "Русский оригинал").
#define TR(context, text) (::catalogue::Text{context, text, text##_cp})
