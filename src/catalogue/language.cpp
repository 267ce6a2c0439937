// SPDX-License-Identifier: MIT
#include "catalogue/language.hpp"

#include <vector>

#include "catalogue/catalogue.hpp"

namespace catalogue {

namespace {

// "en_US" itself, then "en".
std::vector<std::string> tries_of(const std::string& code) {
  std::vector<std::string> tries{code};
  if (const auto u = code.find('_'); u != std::string::npos) tries.push_back(code.substr(0, u));
  return tries;
}

// The language the name resolves to: the original, a language with a
// catalogue, or "" for none.
std::string resolve(std::string_view name, const HasCatalogue& has_catalogue) {
  const std::string code = language_code(name);
  if (code.empty()) return {};
  // The full code goes before the bare language: "de_AT.UTF-8" asks for "de_AT", then "de".
  // "ru_RU" reaches the original on its second try, unless a "ru_RU" catalogue exists.
  for (const std::string& t : tries_of(code)) {
    if (t == ORIGINAL) return std::string(ORIGINAL);
    if (has_catalogue(t)) return t;
  }
  return {};
}

}  // namespace

std::string language_code(std::string_view name) {
  name = name.substr(0, name.find('@'));
  name = name.substr(0, name.find('.'));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  // Letters and '_' alone pass, so a name with a slash, a digit or a blank gives "" and never
  // reaches has_catalogue.
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return {};
  return std::string(name);
}

Choice choose_language(std::string_view option, const LocaleVariables& vars, const HasCatalogue& has_catalogue) {
  const auto forced = [&](std::string_view name, const char* from) {
    Choice c;
    c.language = resolve(name, has_catalogue);
    // A failed choice still carries a usable language, the original, beside its error. It does not
    // fall through to the next source, so a wrong --lang is reported even when VELKORA_LANG is
    // good.
    if (c.language.empty()) {
      c.language = std::string(ORIGINAL);
      c.error = std::string(from) + "=" + std::string(name) + ": no such language (ru, or one with a catalogue)";
    }
    return c;
  };
  if (!option.empty()) return forced(option, "--lang");
  if (!vars.velkora_lang.empty()) return forced(vars.velkora_lang, "VELKORA_LANG");

  const std::string& locale = !vars.lc_all.empty() ? vars.lc_all : !vars.lc_messages.empty() ? vars.lc_messages : vars.lang;
  // An unset or malformed locale ends here too, before LANGUAGE is looked at.
  if (language_code(locale).empty()) return {std::string(ORIGINAL), {}};
  // The bound includes the size, so an empty list or a trailing ':' gives one empty entry, which
  // resolves to nothing. Unknown entries are passed over without an error: "xx:en" gives "en" if
  // only that has a catalogue.
  for (std::size_t start = 0; start <= vars.language.size();) {
    const std::size_t colon = vars.language.find(':', start);
    const std::string_view entry = std::string_view(vars.language).substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (std::string l = resolve(entry, has_catalogue); !l.empty()) return {l, {}};
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (std::string l = resolve(locale, has_catalogue); !l.empty()) return {l, {}};
  return {std::string(ORIGINAL), {}};
}

}  // namespace catalogue
