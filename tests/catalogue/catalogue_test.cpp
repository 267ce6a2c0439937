// SPDX-License-Identifier: MIT
// The catalogue: reading .mo files, the text of the language in use and its
// field, the choice of language, and the pins tests use.
#include "catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/language.hpp"
#include "catalogue/mo_fixture.hpp"

namespace {

using catalogue::Field;

// The entries are (key, translation) pairs, the key being "context\4original" in UTF-8. If they do
// not load, the failure is recorded and an empty catalogue returned, so the calling test goes on
// with originals.
catalogue::Catalogue english(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string why;
  auto c = catalogue::load_mo(mo_fixture::build(entries), "en", &why);
  EXPECT_TRUE(c.has_value()) << why;
  return c ? std::move(*c) : catalogue::Catalogue();
}

TEST(Catalogue, ReadsEntriesWithAndWithoutContextInEitherByteOrder) {
  // "\4" parts the context from the original. An octal escape takes up to three octal digits, so
  // an original starting with 0 to 7 would need its literal split after the "\4".
  const std::vector<std::pair<std::string, std::string>> entries{
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"Выход", "Exit"},
      {"main\4 Стоп ", " Stop "},
      {"main:80\4 Стоп ", "Freeze the display"},
  };
  // The same entries are written in both byte orders and must read alike; the reader is not told
  // which order it gets.
  for (bool big : {false, true}) {
    const auto c = catalogue::load_mo(mo_fixture::build(entries, big), "en");
    ASSERT_TRUE(c.has_value()) << big;
    EXPECT_EQ(c->entries().size(), 3u) << "the header is no text";
    ASSERT_NE(c->find("", "Выход"), nullptr);
    EXPECT_EQ(*c->find("", "Выход"), "Exit ") << "padded to the original's 5 cells";
    ASSERT_NE(c->find("main:80", " Стоп "), nullptr);
    // The translation has 18 cells and the original 6: with the field given as 80 it is neither
    // cut nor padded.
    EXPECT_EQ(*c->find("main:80", " Стоп "), "Freeze the display") << "the context tells entries apart";
    EXPECT_EQ(c->find("other", " Стоп "), nullptr);
  }
}

TEST(Catalogue, RefusesWhatIsNoCatalogueOrIsDamaged) {
  // Two entries make 68 bytes: the header to 28, the table of originals to 44, that of
  // translations to 60, then "a", "c", "b", "d", each with its NUL. The positions changed below
  // depend on this layout and on little-endian order.
  const std::vector<std::uint8_t> good = mo_fixture::build({{"a", "b"}, {"c", "d"}});
  std::vector<std::uint8_t> bad_magic = good;
  bad_magic[0] ^= 1;
  std::vector<std::uint8_t> huge_count = good;
  // The count is at bytes 8 to 11; setting byte 10 turns 2 into 0x00FF0002, far more entries than
  // the file could hold.
  huge_count[10] = 0xFF;
  std::vector<std::uint8_t> offset_out = good;
  // Byte 35 is the top byte of the offset at 32, so 60 becomes 0x7F00003C.
  offset_out[28 + 4 + 3] = 0x7F;  // the first original's offset far past the end
  std::vector<std::uint8_t> length_out = good;
  // Byte 44 is the low byte of the length, so 1 becomes 240 in a file of 68 bytes.
  length_out[28 + 8 * 2] = 0xF0;  // the first translation longer than the file
  std::vector<std::uint8_t> unterminated = good;
  // The text "d" itself is still whole at byte 66; only the terminator at 67 is gone, so a check
  // of offset plus length alone would not notice.
  unterminated.pop_back();  // the last string loses its NUL
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
      {"bad magic", bad_magic},
      {"count past the end", huge_count},
      {"offset past the end", offset_out},
      {"length past the end", length_out},
      {"no NUL after the last string", unterminated},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(catalogue::load_mo(c.bytes, "en", &why).has_value()) << c.name;
    // A refusal must also give its reason, which the callers print.
    EXPECT_FALSE(why.empty()) << c.name;
  }
  // The unchanged bytes load, so each refusal above is due to its one change.
  EXPECT_TRUE(catalogue::load_mo(good, "en").has_value());
}

TEST(Catalogue, TextsComeInTheLanguageInUseAndFillTheirOwnField) {
  // The texts are constants, yet each conversion to string_view below looks at the catalogue in
  // use at that moment, so the same object gives different texts. Its width is one space, four
  // letters and eight spaces: 13 cells.
  constexpr catalogue::Text stop = TR("main", " ~Стоп        ");
  constexpr catalogue::Text help = TR("main:80", " Остановить");
  constexpr catalogue::Text missing = TR("main", "Нет перевода");
  static_assert(stop.field().kind == Field::Kind::OWN && stop.field().cells == 13, "'~' takes no cell");
  static_assert(help.field().kind == Field::Kind::CELLS && help.field().cells == 80);
  static_assert(stop.window() == "main" && help.window() == "main");
  {
    // A pin without a catalogue holds the original in use until the end of its scope.
    catalogue::Pin pin;
    EXPECT_EQ(std::string_view(stop), " ~Стоп        "_cp);
    EXPECT_TRUE(catalogue::original());
    EXPECT_EQ(catalogue::language(), "ru");
  }
  {
    catalogue::Pin pin(english({{"main\4 ~Стоп        ", " S~top"}, {"main:80\4 Остановить", " Freeze"}}));
    EXPECT_EQ(catalogue::language(), "en");
    // " S~top" covers 5 cells, the marker not counted, so 8 spaces are added.
    EXPECT_EQ(std::string_view(stop), " S~top        ") << "padded to the original's 13 cells";
    EXPECT_EQ(std::string_view(help), " Freeze") << "a field the code gives is not padded";
    EXPECT_EQ(std::string_view(missing), "Нет перевода"_cp) << "no entry: the original";
    // The inner pin wins over the English one still in scope; pins are undone in reverse order as
    // the scopes end.
    catalogue::Pin nested;
    EXPECT_EQ(std::string_view(stop), " ~Стоп        "_cp);
  }
  EXPECT_TRUE(catalogue::original()) << "the pins put back the original";
}

TEST(Catalogue, ATextHandedOutStaysValidAfterAnotherCatalogueComesInUse) {
  constexpr catalogue::Text t = TR("w", "Да");
  std::string_view first;
  {
    catalogue::Pin pin(english({{"w\4Да", "Yes"}}));
    // The view owns nothing: it points at text that must outlive the pin, which ends with this
    // block. "Yes" is also wider than the original's 2 cells and is still handed out whole.
    first = t;
  }
  catalogue::Pin other(english({{"w\4Да", "Yep"}}));
  EXPECT_EQ(first, "Yes");
  // The same Text is looked up afresh and is not tied to what it gave before.
  EXPECT_EQ(std::string_view(t), "Yep");
}

TEST(Catalogue, FieldsAndContexts) {
  const struct {
    const char* context;
    const char* original;
    Field::Kind kind;
    std::size_t cells;
    bool well_formed;
  } cases[] = {
      {"main", " ~Выход ", Field::Kind::OWN, 7, true},
      {"main:80", "x", Field::Kind::CELLS, 80, true},
      {"message:lines", "Один|Второй ряд|Три", Field::Kind::LINES, 10, true},
      {"tracer.regs", "AX", Field::Kind::OWN, 2, true},
      {"main:", "abc", Field::Kind::OWN, 3, false},
      {"main:wide", "abc", Field::Kind::OWN, 3, false},
      {"main:080", "abc", Field::Kind::CELLS, 80, false},
      {"Main", "abc", Field::Kind::OWN, 3, false},
      {":80", "abc", Field::Kind::CELLS, 80, false},
  };
  // A malformed context still gets a field: "main:wide" falls back to the original's own 3 cells,
  // while "main:080" and ":80" still give 80. Only context_well_formed() tells them from good
  // ones. For lines the cells are those of the widest, here 10 for the second.
  for (const auto& c : cases) {
    const std::string cp = cp866::from_utf8(c.original);
    const Field f = catalogue::field_of(c.context, cp);
    EXPECT_EQ(f.kind, c.kind) << c.context;
    EXPECT_EQ(f.cells, c.cells) << c.context;
    EXPECT_EQ(catalogue::context_well_formed(c.context), c.well_formed) << c.context;
  }
}

TEST(Catalogue, OriginalsFromBeneathTheCatalogueAreTranslatedWhereShown) {
  // These stand for messages made in CP866 by code that knows nothing of the catalogue; the
  // entries' keys below are in UTF-8.
  const std::string denied = cp866::from_utf8("доступ запрещен");
  const std::string numbered = cp866::from_utf8("системная ошибка 75");
  EXPECT_EQ(catalogue::translate_original("files:40", denied), denied) << "the original in use";
  catalogue::Pin pin(english({{"files:40\4доступ запрещен", "permission denied"},
                              {"files:40\4системная ошибка %1", "system error %1"}}));
  EXPECT_EQ(catalogue::translate_original("files:40", denied), "permission denied");
  // The whole text has no entry, so its number is taken out, "системная ошибка %1" is looked up,
  // and 75 is filled into the translation.
  EXPECT_EQ(catalogue::translate_original("files:40", numbered), "system error 75") << "a trailing number is a %1";
  EXPECT_EQ(catalogue::translate_original("other", denied), denied) << "another context has no entry";
  const std::string unknown = cp866::from_utf8("нет такого 12");
  // Neither the whole text nor its form with %1 has an entry, so it comes back unchanged, number
  // included.
  EXPECT_EQ(catalogue::translate_original("files:40", unknown), unknown);
}

TEST(Catalogue, FillPutsArgumentsInPlace) {
  EXPECT_EQ(catalogue::fill("LPT%1: %2", {"2", "gone"}), "LPT2: gone");
  // The digit picks the argument, not the order of appearance, so a translation may change the
  // word order.
  EXPECT_EQ(catalogue::fill("%2 before %1", {"a", "b"}), "b before a");
  EXPECT_EQ(catalogue::fill("100%% of %1", {"x"}), "100% of x");
  // A placeholder without an argument becomes nothing, and the text around it stays.
  EXPECT_EQ(catalogue::fill("%3 missing", {"a"}), " missing");
  EXPECT_EQ(catalogue::fill("ends in %", {}), "ends in %");
}

TEST(Language, TheLocaleOptionAndVariableChoose) {
  // Only these two count as having a catalogue. "ru" is not among them and is still chosen, as the
  // original needs none.
  const auto has = [](std::string_view l) { return l == "en" || l == "de_AT"; };
  const struct {
    const char* name;
    const char* option;
    // In order: VELKORA_LANG, LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty string counts as not
    // set.
    catalogue::LocaleVariables vars;
    const char* want;
    bool error;
  } cases[] = {
      {"nothing set", "", {}, "ru", false},
      {"C", "", {"", "", "", "", "C"}, "ru", false},
      {"POSIX", "", {"", "", "", "", "POSIX"}, "ru", false},
      {"C.UTF-8", "", {"", "", "", "", "C.UTF-8"}, "ru", false},
      {"ru_RU.UTF-8", "", {"", "", "", "", "ru_RU.UTF-8"}, "ru", false},
      {"en_US.UTF-8 (generated or not)", "", {"", "", "", "", "en_US.UTF-8"}, "en", false},
      {"en_GB@euro", "", {"", "", "", "", "en_GB.ISO-8859-15@euro"}, "en", false},
      {"a locale without a catalogue", "", {"", "", "", "", "fr_FR.UTF-8"}, "ru", false},
      {"a region's own catalogue first", "", {"", "", "", "", "de_AT.UTF-8"}, "de_AT", false},
      {"LC_MESSAGES over LANG", "", {"", "", "", "ru_RU.UTF-8", "en_US.UTF-8"}, "ru", false},
      {"LC_ALL over LC_MESSAGES", "", {"", "", "en_US.UTF-8", "ru_RU.UTF-8", "C"}, "en", false},
      {"LANGUAGE over the locale", "", {"", "en", "", "", "ru_RU.UTF-8"}, "en", false},
      {"LANGUAGE in order, skipping what has none", "", {"", "fr:ru:en", "", "", "en_US.UTF-8"}, "ru", false},
      {"LANGUAGE ignored under C", "", {"", "en", "", "", "C"}, "ru", false},
      {"LANGUAGE ignored under C.UTF-8", "", {"", "en", "C.UTF-8", "", ""}, "ru", false},
      {"VELKORA_LANG over the locale", "", {"ru", "en", "en_US.UTF-8", "", ""}, "ru", false},
      {"VELKORA_LANG as a locale name", "", {"en_US.UTF-8", "", "", "", ""}, "en", false},
      {"--lang over VELKORA_LANG", "en", {"ru", "", "", "", ""}, "en", false},
      {"--lang=ru over the locale", "ru", {"", "en", "en_US.UTF-8", "", "en_US.UTF-8"}, "ru", false},
      {"--lang naming no language", "xx", {"", "", "", "", "en_US.UTF-8"}, "ru", true},
      {"--lang=C", "C", {}, "ru", true},
      {"VELKORA_LANG naming no language", "", {"fr", "", "", "", "en_US.UTF-8"}, "ru", true},
  };
  for (const auto& c : cases) {
    // The option comes first, then VELKORA_LANG, then the locale: LC_ALL, LC_MESSAGES, LANG, the
    // first one set. LANGUAGE can override the locale unless that is C: "fr:ru:en" skips fr and
    // takes ru. A name is tried with its region before its language alone, so de_AT is found
    // though there is no "de".
    const catalogue::Choice choice = catalogue::choose_language(c.option, c.vars, has);
    EXPECT_EQ(choice.language, c.want) << c.name;
    // Only an explicit choice can be an error: --lang=xx reports one and gives "ru" without trying
    // LANG, while an fr_FR locale falls back to "ru" silently.
    EXPECT_EQ(!choice.error.empty(), c.error) << c.name << ": " << choice.error;
  }
}

}  // namespace
