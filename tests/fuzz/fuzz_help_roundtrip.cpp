// SPDX-License-Identifier: MIT
// The help file writer against the loader: topics built from the input are
// written (write_help) and read back (load_topic, stored_line, DECODELINE); every
// title and every line must come back as it went in, a line padded with blanks
// to the row, and a set the writer refuses must really not fit the format.
//
// Input: a topic count byte, then per topic a title (length byte, bytes) and a
// line count byte followed by the lines (length byte, bytes each).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "helpfile/helpfile.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::size_t topic, std::size_t line) {
  std::fprintf(stderr, "help round trip: %s (topic %zu, line %zu)\n", what, topic, line);
  std::abort();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string text(std::size_t n) {
    std::string s;
    while (n-- > 0 && at < size) s += static_cast<char>(data[at++]);
    return s;
  }
};

// Whether the writer may refuse the topics: a title or a line it cannot hold.
bool refusable(const std::vector<helpfile::SourceTopic>& topics) {
  std::size_t total = helpfile::HEADERSIZE;
  for (const auto& t : topics) {
    total += helpfile::TOPICSIZE + t.lines.size() * 256;
    const auto bad = [](const std::string& s) {
      return s.find('\0') != s.npos || s.find('\1') != s.npos;
    };
    if (t.title.size() > helpfile::TITLEMAX || bad(t.title)) return true;
    for (const auto& l : t.lines)
      if (bad(l)) return true;
  }
  return total > helpfile::FILELIMIT;  // only a file that may be too big
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return -1;
  Reader in{data, size};
  std::vector<helpfile::SourceTopic> topics(1 + in.byte() % 8);
  for (auto& t : topics) {
    t.title = in.text(in.byte() % 80);
    for (std::size_t n = in.byte() % 40; n > 0 && in.more(); --n)
      t.lines.push_back(in.text(in.byte()));
  }
  const auto file = helpfile::write_help(topics, 0x3E, 0x3F);
  if (!file) {
    if (!refusable(topics)) fail("a set that fits was refused", 0, 0);
    return 0;
  }
  const std::span<const helpfile::byte> bytes(*file);
  for (std::size_t k = 0; k < topics.size(); ++k) {
    const helpfile::LoadedTopic r = helpfile::load_topic(bytes, static_cast<helpfile::word>(k), 65536);
    if (r.status != helpfile::LoadError::NONE) fail("topic does not load", k, 0);
    if (helpfile::unscramble(r.topic.TITLE) != topics[k].title) fail("title differs", k, 0);
    if (r.topic.LINES != topics[k].lines.size() + 1) fail("line count differs", k, 0);
    const std::span<const helpfile::byte> block = std::span<const helpfile::byte>(r.buffer).first(r.used);
    for (std::size_t i = 0; i < topics[k].lines.size(); ++i) {
      const auto stored = helpfile::stored_line(block, i);
      if (!stored) fail("line missing", k, i);
      std::string want = topics[k].lines[i];
      if (want.size() < helpfile::TEXTWIDTH) want.resize(helpfile::TEXTWIDTH, ' ');
      if (helpfile::DECODELINE(*stored) != want) fail("line differs", k, i);
    }
  }
  return 0;
}
