// SPDX-License-Identifier: MIT
// The check over the catalogues: every text the code marks (the build's
// po/texts.mo, collected from the sources by xgettext) has a translation in
// every po/<language>.po, fits the field the code gives it, keeps its hot-key
// marker well formed and its placeholders, and each window's translated hot
// keys are unique.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/text.hpp"
#include "windos/cells.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives no bytes; load() then fails on the empty vector with the
// reader's reason.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failure is recorded here but does not end the test, so the caller must assert has_value()
// before using the result.
std::optional<catalogue::Catalogue> load(const fs::path& p, const std::string& language) {
  std::string why;
  auto c = catalogue::load_mo(bytes_of(p), language, &why);
  EXPECT_TRUE(c.has_value()) << p << ": " << why;
  return c;
}

// The languages of po/*.po.
std::vector<std::string> languages() {
  // The order is whatever the directory gives; the check treats each language on its own, so it
  // does not matter.
  std::vector<std::string> all;
  for (const auto& e : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "po"))
    if (e.path().extension() == ".po") all.push_back(e.path().stem().string());
  return all;
}

// N bars give N + 1 lines, empty ones included: "a||b" is "a", "", "b", and an empty text is one
// empty line.
std::vector<std::string> lines_of(std::string_view s) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t bar = s.find('|', start);
    lines.emplace_back(s.substr(start, bar == std::string_view::npos ? s.npos : bar - start));
    if (bar == std::string_view::npos) return lines;
    start = bar + 1;
  }
}

// The placeholders %1 … %9 a text holds, in order of number.
std::multiset<char> placeholders(std::string_view s) {
  // A multiset ignores order but counts repeats: a translation may turn "%1 %2" into "%2 %1", but
  // may not drop one of two %1.
  std::multiset<char> found;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (s[i + 1] >= '1' && s[i + 1] <= '9') found.insert(s[i + 1]);
    // The character after a '%' is used up as well, so in "%%1" the second '%' opens no
    // placeholder and the text counts as having none.
    ++i;
  }
  return found;
}

// "" when the text's '~' markers are well formed: none, or one before a
// letter (Latin for a translation, whose hot keys are Latin).
std::string marker_problem(std::string_view cp, bool latin) {
  const std::size_t at = cp.find('~');
  if (at == std::string_view::npos) return {};
  if (cp.find('~', at + 1) != std::string_view::npos) return "more than one '~'";
  if (at + 1 >= cp.size()) return "'~' before no letter";
  const auto c = static_cast<unsigned char>(cp[at + 1]);
  const bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (latin && !ascii_letter) return "'~' before no Latin letter";
  // Only an original gets here with a byte that is no ASCII letter. From 0x80 up it passes as a
  // letter, since CP866 has its Cyrillic there.
  if (!ascii_letter && c < 0x80) return "'~' before no letter";
  return {};
}

TEST(CatalogueCheck, EveryTextIsTranslatedFitsItsFieldAndKeepsItsHotKeys) {
  const auto texts = load(fs::path(VELKORA_BINARY_DIR) / "po" / "texts.mo", "ru");
  ASSERT_TRUE(texts.has_value());
  // Without entries the loops below would check nothing and the test would pass; the same goes for
  // an empty list of languages.
  ASSERT_FALSE(texts->entries().empty()) << "no marked text found in the sources";
  const auto langs = languages();
  ASSERT_FALSE(langs.empty()) << "no po/*.po";
  for (const std::string& lang : langs) {
    SCOPED_TRACE(lang);
    const auto c = load(fs::path(VELKORA_BINARY_DIR) / "locale" / lang / "LC_MESSAGES" / "velkora.mo", lang);
    // A catalogue that does not load ends the whole test, so the languages after it go unchecked
    // in that run.
    ASSERT_TRUE(c.has_value());
    // Made anew for each language, as hot keys have to be unique only among texts shown together.
    std::map<std::string, std::map<unsigned char, std::string>> keys_of_window;  // window → key → text
    for (const auto& [key, text] : texts->entries()) {
      const std::string where = text.context + " \"" + text.original + "\"";
      EXPECT_TRUE(catalogue::context_well_formed(text.context)) << where << ": context is not WINDOW[:N|:lines]";
      const auto found = c->entries().find(key);
      if (found == c->entries().end()) {
        ADD_FAILURE() << where << ": not translated";
        continue;
      }
      // In CP866 a character is one byte, so the marker and the letter after it can be indexed
      // directly; in UTF-8 a Cyrillic letter takes two.
      const std::string original = cp866::from_utf8(text.original);
      const std::string translation = cp866::from_utf8(found->second.translation);
      // The field comes from the original, not the translation: without a number or "lines" in the
      // context, the original's own width is the limit.
      const catalogue::Field field = catalogue::field_of(text.context, original);
      // find() gives the text as the program shows it, padded where its field is its own;
      // found->second.translation is the text before padding. The entry was found above, so the
      // pointer is not null.
      const std::string shown = std::string(*c->find(text.context, text.original));
      using Kind = catalogue::Field::Kind;
      if (field.kind == Kind::LINES) {
        const auto lines = lines_of(translation);
        // Fewer lines than the original are accepted, more are not; each line is then measured
        // against the widest line of the original.
        EXPECT_LE(lines.size(), lines_of(original).size()) << where << ": more lines than the original";
        for (const auto& line : lines) {
          EXPECT_LE(catalogue::cells_of(line), field.cells)
              << where << ": \"" << line << "\" is wider than " << field.cells;
        }
      } else {
        EXPECT_LE(catalogue::cells_of(translation), field.cells)
            << where << ": \"" << found->second.translation << "\" is wider than its field of " << field.cells;
      }
      // A short translation must have been padded to exactly the original's width, or remains of
      // what was drawn there before could stay beside it.
      if (field.kind == Kind::OWN) {
        EXPECT_EQ(catalogue::cells_of(shown), field.cells) << where << ": not drawn over its whole field";
      }
      EXPECT_EQ(placeholders(translation), placeholders(original)) << where << ": placeholders differ";
      EXPECT_TRUE(placeholders(original).empty() || field.kind != Kind::OWN)
          << where << ": a text with values needs a field (WINDOW:N or WINDOW:lines): padding would move them";
      if (lang == "en") {
        for (char ch : found->second.translation) {
          EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80) << where << ": English is ASCII";
        }
      }
      EXPECT_EQ(marker_problem(original, false), "") << where;
      const std::string problem = marker_problem(translation, true);
      EXPECT_EQ(problem, "") << where << ": \"" << found->second.translation << "\"";
      const bool marked = original.find('~') != std::string::npos;
      EXPECT_EQ(translation.find('~') != std::string::npos, marked) << where << ": a hot key gained or lost";
      // Only a well-formed marker is sure to have a letter behind it, which the next line reads
      // without a check of its own.
      if (marked && problem.empty()) {
        // Upper case makes "~s" and "~S" the same key.
        const unsigned char k = windos::UPCASE(static_cast<unsigned char>(translation[translation.find('~') + 1]));
        // The window is the context without its field, so "main" and "main:80" share one set of
        // keys. emplace keeps the first text under a key, and the message for a later one can name
        // it.
        const auto [it, fresh] = keys_of_window[std::string(catalogue::window_of(text.context))].emplace(k, where);
        EXPECT_TRUE(fresh || it->second == where) << where << ": hot key " << k << " is also that of " << it->second;
      }
    }
  }
}

}  // namespace
