// SPDX-License-Identifier: MIT
// The help file format as a pure function of the file's bytes: decoding, spans,
// the compiler's output read back, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "helpfile/helpfile.hpp"
#include "common/cp866.hpp"

namespace {

using helpfile::byte;

// Grows a short string to 72 characters and leaves a longer one alone, because the decoder pads
// its result but does not cut it at 72.
std::string pad72(std::string s) {
  s.resize(std::max<std::size_t>(s.size(), 72), ' ');
  return s;
}

// Each byte is XORed with its position counted from 1, cut to one byte. XOR undoes itself, so the
// same loop would also turn a stored line back into plain text.
std::string scrambled(std::string s) {
  for (std::size_t p = 1; p <= s.size(); ++p) s[p - 1] = static_cast<char>(s[p - 1] ^ static_cast<char>(p));
  return s;
}

TEST(Decode, StoredLinesTable) {
  struct Case {
    const char* what;
    std::string plain;     // before scrambling
    std::string expected;  // without the padding to 72
  };
  // Rows with a byte 0 inside give std::string an explicit length, or the text would end at that
  // byte. Byte 1 opens a run and the byte after it is the count of blanks. The last row asks for
  // 255 + 255 blanks and gets 255.
  const std::vector<Case> cases = {
      {"byte 0 is two blanks", std::string("a\0b", 3), "a  b"},
      {"1,5 is five blanks", std::string("a\1\5b", 4), "a     b"},
      {"1,0 is nothing", std::string("a\1\0b", 4), "ab"},
      {"a trailing 1 without its count is nothing", std::string("ab\1", 3), "ab"},
      {"empty line", "", ""},
      {"80 characters stay 80", std::string(80, 'x'), std::string(80, 'x')},
      {"expansion stops at 255", std::string("\1\xFF\1\xFF", 4), std::string(255, ' ')},
  };
  for (const auto& c : cases) {
    // Counts are scrambled along with the text, so the decoder has to undo the XOR before it looks
    // for runs. The plain bytes 61h 1 5 62h go in as 60h 3 6 66h.
    const std::string got = helpfile::DECODELINE(scrambled(c.plain));
    EXPECT_EQ(got, pad72(c.expected)) << c.what;
  }
  // 42h XOR 1 = 43h, 41h XOR 2 = 43h.
  EXPECT_EQ(helpfile::DECODELINE("\x42\x41"), pad72("CC"));
  // The same two bytes, but unlike DECODELINE's result this one is not padded to 72.
  EXPECT_EQ(helpfile::unscramble("\x42\x41"), "CC");
}

TEST(Spans, MarkupTable) {
  struct Span {
    int start, len;
  };
  // One row holds the marked-up line, the text left once both kinds of marker are gone, and the
  // spans each pass reports. A start is a column counted from 1.
  struct Case {
    std::string line, text;
    std::vector<Span> bars, tildes;
  };
  const std::vector<Case> cases = {
      {"a|bc|d~e~", "abcde", {{2, 2}}, {{5, 1}}},
      // '|' positions are recorded before the '~' markers go: drawn two cells right.
      {"~a~|bc|", "abc", {{4, 2}}, {{1, 1}}},
      {"ab|cd", "abcd", {{3, 0}}, {}},                      // unpaired: removed, colours nothing
      {"||x", "x", {{1, 0}}, {}},                            // empty span
      {"|" + std::string(76, 'a') + "|", std::string(76, 'a'), {{1, 0}}, {}},  // over 75 counts 0
      {"|" + std::string(75, 'a') + "|", std::string(75, 'a'), {{1, 75}}, {}},
      {"plain", "plain", {}, {}},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    // GETSPANS takes its markers out of the line it is given, so the order of the two calls
    // decides the columns. In "a|bc|d~e~" the first '~' moves from column 7 to 5 once the bars are
    // gone; with the tildes taken first, the first row would expect 7.
    const auto bars = helpfile::GETSPANS(line, '|', 0x3E);
    const auto tildes = helpfile::GETSPANS(line, '~', 0x3F);
    EXPECT_EQ(line, c.text) << c.line;
    // The size has to match before the loop runs, since it indexes the expected spans by the
    // position in the returned ones.
    ASSERT_EQ(bars.size(), c.bars.size()) << c.line;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i].start, c.bars[i].start) << c.line;
      EXPECT_EQ(bars[i].len, c.bars[i].len) << c.line;
      EXPECT_EQ(bars[i].attr, 0x3E);
    }
    ASSERT_EQ(tildes.size(), c.tildes.size()) << c.line;
    for (std::size_t i = 0; i < tildes.size(); ++i) {
      EXPECT_EQ(tildes[i].start, c.tildes[i].start) << c.line;
      EXPECT_EQ(tildes[i].len, c.tildes[i].len) << c.line;
      EXPECT_EQ(tildes[i].attr, 0x3F);
    }
  }
}

TEST(Spans, EleventhReplacesTenth) {
  std::string line;
  for (int i = 0; i < 10; ++i) line += "~a~ ";
  line += "~bbb~";
  // Every "~a~ " leaves two cells of text, so the ten spans start at 1, 3, … 19 and the eleventh
  // at 21. Ten entries come back: the ninth still starts at 17, while 19 has given way to 21. The
  // markers of the eleventh are removed like the others.
  const auto spans = helpfile::GETSPANS(line, '~', 1);
  ASSERT_EQ(spans.size(), 10u);
  EXPECT_EQ(spans[8].start, 17);
  EXPECT_EQ(spans[9].start, 21);  // the eleventh span, in the tenth entry
  EXPECT_EQ(spans[9].len, 3);
  EXPECT_EQ(line.find('~'), std::string::npos);
}

// ---- files made by the compiler -------------------------------------------------

std::vector<byte> compiled(std::string_view source) {
  const auto r = helpfile::compile_help(source);
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
  // void. After a failure the caller still receives the bytes.
  EXPECT_TRUE(r.ok());
  return r.bytes;
}

// Covers the source rules in one text: a blank line inside a topic is kept, blank lines at its end
// are dropped, a leading backslash lets a line start with ".topic", and a topic may have no lines
// at all.
constexpr std::string_view SOURCE =
    "# comment\n"
    ".attr 1E 4F\n"
    ".topic Первая тема\n"
    "|Заголовок|   три  пробела\n"
    "\n"
    "          десять\n"
    "\\.topic is text\n"
    "\n"
    "\n"
    ".topic Empty\n"
    ".topic Третья\n"
    "x\n";

TEST(Compiler, RoundTripThroughTheLoader) {
  const auto file = compiled(SOURCE);
  const auto h = helpfile::read_header(file);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->TOPICS, 3);
  EXPECT_EQ(h->TITLEATTR, 0x1E);
  EXPECT_EQ(h->MARKATTR, 0x4F);

  struct Expect {
    helpfile::word topic;
    std::string title;
    std::vector<std::string> lines;
  };
  const std::vector<Expect> expect = {
      {0, "Первая тема", {"|Заголовок|   три  пробела", "", "          десять", ".topic is text"}},
      {1, "Empty", {}},
      {2, "Третья", {"x"}},
  };
  std::size_t largest = 0;
  for (const auto& e : expect) {
    const auto r = helpfile::load_topic(file, e.topic, 1 << 20);
    ASSERT_EQ(r.status, helpfile::LoadError::NONE);
    EXPECT_EQ(cp866::to_utf8(helpfile::unscramble(r.topic.TITLE)), e.title);
    // LINES is stored as one more than the number of text lines, so the empty topic has 1.
    EXPECT_EQ(r.topic.LINES, e.lines.size() + 1);
    // In an undamaged file nothing is cut, so the bytes loaded equal the SIZE of the record.
    EXPECT_EQ(r.used, r.topic.SIZE);
    largest = std::max<std::size_t>(largest, r.topic.SIZE);
    const std::span<const byte> block(r.buffer.data(), r.used);
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
      const auto stored = helpfile::stored_line(block, i);
      ASSERT_TRUE(stored) << i;
      EXPECT_EQ(helpfile::DECODELINE(*stored), pad72(cp866::from_utf8(e.lines[i])));
    }
    EXPECT_FALSE(helpfile::stored_line(block, e.lines.size()));
  }
  // BUFSIZE has to cover the largest block exactly: the loader cuts any topic to it, so a smaller
  // value would lose text.
  EXPECT_EQ(h->BUFSIZE, largest);
  // Blanks are compressed: the ten blanks take two bytes.
  const auto first = helpfile::load_topic(file, 0, 1 << 20);
  const auto stored = helpfile::stored_line(std::span<const byte>(first.buffer.data(), first.used), 2);
  // CP866 stores each of the six letters in one byte, so the line takes 2 + 6 = 8 bytes where the
  // plain text has 16.
  EXPECT_EQ(stored->size(), 2u + cp866::from_utf8("десять").size());
}

TEST(Compiler, ErrorsAndWarningsCarryLineNumbers) {
  struct Case {
    std::string source;
    int line;
    bool error;
  };
  const std::vector<Case> cases = {
      {".topic " + std::string(69, 'T') + "\n", 1, true},
      {".topic ok\n" + std::string(256, 'x') + "\n", 2, true},
      {".topic ok\nx\n" + std::string(73, 'x') + "\n", 3, false},  // wider than the text area
      {".topic ok\n|" + std::string(72, 'x') + "|\n", 0, false},    // markers take no cells: only the topic-count warning
      {"text first\n.topic ok\n", 1, true},
      {".topic ok\na\tb\n", 2, true},
      {".topic ok\n☺\n", 2, true},  // code 1 cannot be stored
      {".topic ok\n.attr 1E 4F\n", 2, true},
      {".attr zz\n.topic ok\n", 1, true},
      {".topic ok\nodd | marker\n", 2, false},
      {".topic ok\n~key~ then |head|\n", 2, false},
      {"# only a comment\n", 0, true},
  };
  for (const auto& c : cases) {
    const auto r = helpfile::compile_help(c.source);
    ASSERT_FALSE(r.diagnostics.empty()) << c.source;
    bool found = false;
    // Line and severity must match in the same diagnostic. Others may come with it, such as the
    // topic-count warning, so the whole list is searched.
    for (const auto& d : r.diagnostics) found |= d.line == c.line && d.error == c.error;
    EXPECT_TRUE(found) << c.source << " → " << r.diagnostics.front().text;
    // Warnings leave the result usable and the file is still produced; an error means no bytes at
    // all.
    EXPECT_EQ(r.ok(), !c.error) << c.source;
    EXPECT_EQ(r.bytes.empty(), c.error) << c.source;
  }
}

TEST(Compiler, RefusesWhatTheFormatCannotHold) {
  std::vector<helpfile::SourceTopic> big(1);
  big[0].title = "big";
  // SIZE is a two-byte field, so a block cannot exceed 65 535 bytes.
  for (int i = 0; i < 300; ++i) big[0].lines.push_back(std::string(250, 'x'));  // 75 000 bytes
  EXPECT_FALSE(helpfile::write_help(big, 0, 0));
  EXPECT_FALSE(helpfile::write_help({{std::string(69, 'T'), {}}}, 0, 0));
  EXPECT_FALSE(helpfile::write_help({{"t", {std::string(256, 'x')}}}, 0, 0));
  // Byte 1 in the text would be read back as the start of a run, with 'b' (98) as its count of
  // blanks.
  EXPECT_FALSE(helpfile::write_help({{"t", {std::string("a\1b", 3)}}}, 0, 0));
  const auto r = helpfile::compile_help(".topic a\n" + [] {
    std::string s;
    // Each stored line is 70 characters and a length byte. No single line is too long, so only the
    // total can make the compiler refuse.
    for (int i = 0; i < 1000; ++i) s += std::string(70, 'x') + "\n";  // 71 000 bytes
    return s;
  }());
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.bytes.empty());
}

TEST(Compiler, LongBlankRunsSplitAt255) {
  const std::string line = "a" + std::string(254, ' ');  // 255 characters, trailing blanks kept by encode_line
  // Compared without pad72, as 255 characters are already more than 72.
  EXPECT_EQ(helpfile::DECODELINE(helpfile::encode_line(line)), line);
  const std::string inner = std::string(100, ' ') + "b" + std::string(3, ' ') + "c";
  EXPECT_EQ(helpfile::DECODELINE(helpfile::encode_line(inner)), pad72(inner));
}

TEST(Compiler, ShippedHelpSourceIsClean) {
  std::ifstream in(VELKORA_SOURCE_DIR "/data/velkora.hlp.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  const auto r = helpfile::compile_help(text.str());
  for (const auto& d : r.diagnostics) ADD_FAILURE() << "line " << d.line << ": " << d.text;
  const auto h = helpfile::read_header(r.bytes);
  ASSERT_TRUE(h);
  EXPECT_GE(h->TOPICS, 6);
  // The build compiled the same source into the file the program ships.
  std::ifstream built(VELKORA_BINARY_DIR "/velkora.hlp", std::ios::binary);
  // The checks on the source have run by now, so a missing build output skips only the
  // byte-for-byte comparison.
  if (!built) GTEST_SKIP() << "velkora.hlp not built yet (build the default target)";
  const std::vector<byte> shipped((std::istreambuf_iterator<char>(built)), {});
  EXPECT_EQ(shipped, r.bytes);
}

// ---- damaged files -----------------------------------------------------------

// A hand-made file: one header, the given records, then free bytes.
struct RawFile {
  std::vector<byte> bytes;
  // The header takes 29 bytes, with TOPICS at 21 and BUFSIZE at 25; the rest stays zero. Records
  // of 75 bytes follow, so with one record the first free byte is at 29 + 75 = 104.
  explicit RawFile(helpfile::word topics, helpfile::word bufsize) : bytes(29, 0) {
    put(21, topics);
    put(25, bufsize);
  }
  // Writes a word low byte first and lengthens the file if it ends too early; it never shortens
  // it.
  void put(std::size_t at, helpfile::word v) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, 0);
    bytes[at] = static_cast<byte>(v);
    bytes[at + 1] = static_cast<byte>(v >> 8);
  }
  // A record is a length byte, 68 title bytes and three words: OFS, LINES and SIZE. Writing record
  // k alone fills any gap before it with zeros.
  void record(std::size_t k, helpfile::word ofs, helpfile::word lines, helpfile::word size) {
    const std::size_t at = 29 + 75 * k;
    if (bytes.size() < at + 75) bytes.resize(at + 75, 0);
    bytes[at] = 200;  // a title length beyond 68
    put(at + 69, ofs);
    put(at + 71, lines);
    put(at + 73, size);
  }
};

TEST(Damaged, RefusedOrClampedNeverOutOfBounds) {
  struct Case {
    const char* what;
    std::vector<byte> file;
    helpfile::word topic;
    helpfile::LoadError status;
    std::size_t used;
  };
  std::vector<Case> cases;
  {
    cases.push_back({"shorter than a header", std::vector<byte>(28, 0), 0, helpfile::LoadError::DAMAGED, 0});
    cases.push_back({"empty file", {}, 0, helpfile::LoadError::DAMAGED, 0});
  }
  {
    RawFile f(1, 10);
    f.record(0, 29 + 75, 3, 4);
    f.bytes.resize(29 + 75 + 4, 2);
    cases.push_back({"topic beyond TOPICS", f.bytes, 1, helpfile::LoadError::NOTOPIC, 0});
    cases.push_back({"well-formed", f.bytes, 0, helpfile::LoadError::NONE, 4});
  }
  {
    RawFile f(5, 10);  // TOPICS says 5, the table holds 1
    // The file ends at byte 104, but record 3 would start at 29 + 75 × 3 = 254.
    f.record(0, 0, 1, 0);
    cases.push_back({"record past the end of the file", f.bytes, 3, helpfile::LoadError::NOTOPIC, 0});
  }
  {
    RawFile f(1, 8);
    f.record(0, 29 + 75, 2, 500);
    f.bytes.resize(29 + 75 + 500, 7);
    cases.push_back({"SIZE above BUFSIZE is cut to the buffer", f.bytes, 0, helpfile::LoadError::NONE, 8});
  }
  {
    RawFile f(1, 500);
    f.record(0, 29 + 75, 2, 500);
    f.bytes.resize(29 + 75 + 20, 7);
    cases.push_back({"OFS + SIZE past the end is cut to the file", f.bytes, 0, helpfile::LoadError::NONE, 20});
  }
  {
    RawFile f(1, 500);
    f.record(0, 60000, 2, 500);
    cases.push_back({"OFS past the end gives an empty block", f.bytes, 0, helpfile::LoadError::NONE, 0});
  }
  {
    RawFile f(1, 60000);
    f.record(0, 29, 2, 100);
    cases.push_back({"BUFSIZE above the free memory", f.bytes, 0, helpfile::LoadError::NOMEMORY, 0});
  }
  {
    // 900 topics: record 899 lies past 64 KiB and does not count even if the file has it.
    RawFile f(900, 0);
    // This record starts at 29 + 75 × 899 = 67 454, and writing it makes the file long enough to
    // hold it, so the file's length is not what rules it out.
    f.record(899, 0, 1, 0);
    cases.push_back({"record beyond 64 KiB", f.bytes, 899, helpfile::LoadError::NOTOPIC, 0});
  }
  for (const auto& c : cases) {
    // The last argument is the free memory: 50000 is enough for every BUFSIZE in the table except
    // 60000.
    const auto r = helpfile::load_topic(c.file, c.topic, 50000);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.used, c.used) << c.what;
    EXPECT_LE(r.used, r.buffer.size()) << c.what;
    if (c.status == helpfile::LoadError::NONE) {
      // The records give a title length of 200, which has to come back as the 68 bytes the field
      // holds.
      EXPECT_EQ(r.topic.TITLE.size(), 68u) << c.what;
    }
  }
}

TEST(Damaged, LinesOutsideTheBlockAreNotRead) {
  struct Case {
    const char* what;
    std::vector<byte> block;
    std::size_t line;
    bool present;
  };
  // A block is a chain of lines, each a length byte and that many characters, so reaching line n
  // means stepping over the ones before it. A zero length at the very end is a present, empty
  // line, which is different from no line.
  const std::vector<Case> cases = {
      {"length byte runs past the block", {5, 'a', 'b'}, 0, false},
      {"line after a good one runs past", {1, 'a', 9, 'b'}, 1, false},
      {"good second line", {1, 'a', 1, 'b'}, 1, true},
      {"fewer lines than asked for", {1, 'a'}, 3, false},
      {"zero-length line at the very end", {1, 'a', 0}, 1, true},
      {"empty block", {}, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(helpfile::stored_line(c.block, c.line).has_value(), c.present) << c.what;
}

}  // namespace
