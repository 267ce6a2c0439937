// SPDX-License-Identifier: MIT
// Which language the program speaks: the command line's --lang, then
// VELKORA_LANG, then the locale as gettext reads it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). Decided here rather than by setlocale, so that
// LANG=en_US.UTF-8 gives English on a machine where that locale is not
// generated (setlocale fails there, and the C library's gettext would fall
// back to the untranslated texts).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace catalogue {

// The variables that choose the language, as read from the environment
// (empty when unset).
struct LocaleVariables {
  std::string velkora_lang;  // VELKORA_LANG
  std::string language;      // LANGUAGE: a ':'-separated list, gettext's priority list
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
};

// Whether a catalogue of the language exists (tried with "en_US", then "en").
using HasCatalogue = std::function<bool(std::string_view language)>;

struct Choice {
  std::string language;  // ORIGINAL or a language has_catalogue accepted
  std::string error;     // a --lang or VELKORA_LANG that names no known language
};

// The language code of a locale or language name: "en_US.UTF-8@euro" gives
// "en_US"; "" for "C", "POSIX" and "C.<codeset>", which mean the original.
std::string language_code(std::string_view name);

// The language in use:
//  - an option (--lang) given: that language, else VELKORA_LANG; either must
//    be the original or one with a catalogue, otherwise error says so;
//  - else the locale: the first of LC_ALL, LC_MESSAGES, LANG that is set.
//    Unless that locale is C or POSIX, each entry of LANGUAGE comes first,
//    in its order. The first name that is the original or has a catalogue
//    wins ("en_US" also tries "en"); none: the original.
Choice choose_language(std::string_view option, const LocaleVariables& vars, const HasCatalogue& has_catalogue);

}  // namespace catalogue
