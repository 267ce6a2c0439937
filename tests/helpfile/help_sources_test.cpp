// SPDX-License-Identifier: MIT
// The Russian and the English help sources side by side: a topic number must
// open the same subject in either language, so both have the same topics in
// the same order, the same sections in each topic, and every quoted reference
// to a topic or a section names the same one in both.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/helpfile.hpp"
#include "common/cp866.hpp"

namespace {

// What a quoted reference points at: a topic (section -1) or a section in it.
struct Target {
  int topic = 0;
  int section = -1;
  bool operator==(const Target&) const = default;
};

struct Topic {
  std::string title;
  std::vector<std::string> sections;  // the '|…|' span that opens a line
  std::vector<std::string> quoted;    // every "…" in the text, in order
};

// The topics of a help source, read the way hlpc reads it.
std::vector<Topic> outline(std::string_view source) {
  std::vector<Topic> topics;
  std::istringstream in{std::string(source)};
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.rfind(".topic ", 0) == 0) {
      topics.push_back({line.substr(7), {}, {}});
      continue;
    }
    if (topics.empty()) continue;
    if (line.front() == '\\') line.erase(0, 1);
    Topic& t = topics.back();
    if (!line.empty() && line.front() == '|') {
      if (const auto end = line.find('|', 1); end != std::string::npos) t.sections.push_back(line.substr(1, end - 1));
    }
    for (std::size_t open = line.find('"'); open != std::string::npos;) {
      const std::size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      t.quoted.push_back(line.substr(open + 1, close - open - 1));
      open = line.find('"', close + 1);
    }
  }
  return topics;
}

// The topic or section a quoted text names (titles before sections), if any.
std::optional<Target> resolve(const std::vector<Topic>& topics, const std::string& text) {
  for (std::size_t k = 0; k < topics.size(); ++k)
    if (topics[k].title == text) return Target{static_cast<int>(k)};
  for (std::size_t k = 0; k < topics.size(); ++k)
    for (std::size_t s = 0; s < topics[k].sections.size(); ++s)
      if (topics[k].sections[s] == text) return Target{static_cast<int>(k), static_cast<int>(s)};
  return std::nullopt;
}

std::string listed(const std::vector<Target>& targets) {
  std::string s;
  for (const auto& t : targets)
    s += " " + std::to_string(t.topic) + (t.section < 0 ? "" : "." + std::to_string(t.section));
  return s.empty() ? " none" : s;
}

std::vector<std::vector<Target>> references(const std::vector<Topic>& topics) {
  std::vector<std::vector<Target>> refs;
  for (const auto& t : topics) {
    refs.emplace_back();
    for (const auto& q : t.quoted)
      if (const auto target = resolve(topics, q)) refs.back().push_back(*target);
  }
  return refs;
}

// Every way the translation's structure differs from the original's; empty if none.
std::vector<std::string> differences(std::string_view original, std::string_view translation) {
  const auto a = outline(original), b = outline(translation);
  std::vector<std::string> out;
  if (a.size() != b.size())
    out.push_back(std::to_string(a.size()) + " topics against " + std::to_string(b.size()));
  const auto ra = references(a), rb = references(b);
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    const std::string name = "topic " + std::to_string(k) + " (" + b[k].title + ")";
    if (a[k].sections.size() != b[k].sections.size())
      out.push_back(name + ": " + std::to_string(a[k].sections.size()) + " sections against " +
                    std::to_string(b[k].sections.size()));
    if (ra[k] != rb[k])
      out.push_back(name + ": references name topic.section" + listed(ra[k]) + " in the original," +
                    listed(rb[k]) + " here");
  }
  return out;
}

std::string read_source(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HelpSources, DifferencesAreFound) {
  const std::string original =
      ".topic Один\n|Ключи|\nсм. тему \"Два\" и \"Ключи\"\n.topic Два\n|Файлы|\nтекст\n";
  struct Case {
    const char* name;
    std::string translation;
    bool same;
  };
  const Case cases[] = {
      {"faithful", ".topic One\n|Options|\nsee \"Two\" and \"Options\"\n.topic Two\n|Files|\ntext\n", true},
      {"a quoted word that names nothing counts for nothing",
       ".topic One\n|Options|\nsee \"Two\", \"x\" and \"Options\"\n.topic Two\n|Files|\n", true},
      {"topic missing", ".topic One\n|Options|\nsee \"One\" and \"Options\"\n", false},
      {"reference to a title spelt otherwise",
       ".topic One\n|Options|\nsee \"Topic two\" and \"Options\"\n.topic Two\n|Files|\n", false},
      {"reference to the other topic", ".topic One\n|Options|\nsee \"Two\" and \"Files\"\n.topic Two\n|Files|\n",
       false},
      {"section missing", ".topic One\nsee \"Two\"\n.topic Two\n|Files|\n", false},
      {"topics swapped", ".topic Two\n|Files|\n.topic One\n|Options|\nsee \"Two\" and \"Options\"\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(differences(original, c.translation).empty(), c.same) << c.name;
}

TEST(HelpSources, EnglishMatchesTheOriginal) {
  const std::string ru = read_source(VELKORA_SOURCE_DIR "/data/velkora.hlp.txt");
  const std::string en = read_source(VELKORA_SOURCE_DIR "/data/velkora.en.hlp.txt");
  ASSERT_FALSE(ru.empty());
  ASSERT_FALSE(en.empty());
  for (const auto& d : differences(ru, en)) ADD_FAILURE() << d;
}

// The windows open their topics by number on F1, so a topic put in before
// one of these moves another subject under that window's key.
TEST(HelpSources, TheWindowsTopicsHoldTheirSubjects) {
  const auto ru = outline(read_source(VELKORA_SOURCE_DIR "/data/velkora.hlp.txt"));
  const auto en = outline(read_source(VELKORA_SOURCE_DIR "/data/velkora.en.hlp.txt"));
  struct Case {
    std::size_t topic;
    const char* ru;
    const char* en;
  };
  const Case cases[] = {
      {0, "Главное окно", "main window"},   {2, "Редактор регистров", "Register editor"},
      {3, "INT 17h", "INT 17h"},            {4, "Управление принтером", "Printer control"},
      {5, "Осциллограф", "Oscilloscope"},   {9, "Выводы разъема", "pins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("topic " + std::to_string(c.topic));
    ASSERT_LT(c.topic, ru.size());
    ASSERT_LT(c.topic, en.size());
    EXPECT_NE(ru[c.topic].title.find(c.ru), std::string::npos) << ru[c.topic].title;
    EXPECT_NE(en[c.topic].title.find(c.en), std::string::npos) << en[c.topic].title;
  }
}

TEST(HelpSources, EnglishCompilesCleanWithNoCyrillic) {
  const std::string en = read_source(VELKORA_SOURCE_DIR "/data/velkora.en.hlp.txt");
  ASSERT_FALSE(en.empty());
  const auto r = helpfile::compile_help(en);
  for (const auto& d : r.diagnostics) ADD_FAILURE() << "line " << d.line << ": " << d.text;
  std::istringstream in(en);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    for (std::size_t i = 0; i < line.size();) {
      const char32_t c = cp866::decode_utf8(line, i);
      if (c >= 0x400 && c <= 0x4FF) {
        ADD_FAILURE() << "line " << n << " has a Cyrillic letter: " << line;
        break;
      }
    }
  }
}

}  // namespace
