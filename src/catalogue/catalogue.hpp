// SPDX-License-Identifier: MIT
// The message catalogue in use: the original (Russian) or one language's
// translations, read from gettext's compiled catalogue (a .mo file).
//
// The program chooses the language once at start (language.hpp), reads that
// language's .mo and makes it current with use(); every TR text then comes out
// in that language. Tests pin the language with a Pin, which puts back the
// one before when it goes:
//
//     catalogue::Pin english(catalogue::load_mo(bytes, "en").value());
//     catalogue::Pin russian;  // the original
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalogue/text.hpp"

namespace catalogue {

// The language of the original texts, which needs no catalogue.
inline constexpr std::string_view ORIGINAL = "ru";

// One entry of a compiled catalogue, as the .mo holds it (UTF-8).
struct Entry {
  std::string context;  // empty when the entry has none
  std::string original;
  std::string translation;
};

// One language's translations.
class Catalogue {
 public:
  Catalogue() = default;
  Catalogue(std::string language, std::map<std::string, Entry> entries);

  const std::string& language() const { return language_; }
  // Every entry, by context '\4' original (the header, with an empty key, left out).
  const std::map<std::string, Entry>& entries() const { return entries_; }
  // The translation of (context, original) as shown (CP866, an OWN field
  // padded to its width); nullptr where there is none.
  const std::string* find(std::string_view context, std::string_view original) const;

 private:
  std::string language_;
  std::map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::string> shown_;  // same keys, screen form
};

// Parses a .mo file (either byte order). nullopt, with the reason in error,
// when it is not one or is damaged.
std::optional<Catalogue> load_mo(std::span<const std::uint8_t> bytes, const std::string& language,
                                 std::string* error = nullptr);

// Makes c the catalogue in use; use_original() goes back to the original.
void use(Catalogue c);
void use_original();
// The language in use: ORIGINAL or the catalogue's.
std::string_view language();
// Is the original in use?
bool original();

// Pins a language for as long as it lives (for tests), then restores the one before.
class Pin {
 public:
  Pin();  // the original
  explicit Pin(Catalogue c);
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  ~Pin();

 private:
  std::shared_ptr<const Catalogue> saved_;
};

// The text in the language in use of a CP866 original that code beneath the
// catalogue marked with TR_ORIGINAL(context, …) (common/cp866.hpp); one that
// ends in a number is looked up as the text with "%1" in its place. Unknown
// texts come back as they are.
std::string translate_original(std::string_view context, std::string_view original_cp);

// Puts args in place of %1 … %9 in a translated text ("%%" is one '%').
std::string fill(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace catalogue
