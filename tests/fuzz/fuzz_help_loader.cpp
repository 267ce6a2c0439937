// SPDX-License-Identifier: MIT
// The help loader on hostile files: every topic the header names (up to a cap),
// each with every stored line the record claims, its title, and the index's
// table of records, as the viewer and the index read them. Beyond what the
// sanitizers catch, each result must keep within the bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "helpfile/helpfile.hpp"

namespace {

using helpfile::byte;

[[noreturn]] void fail(const char* what, std::size_t topic, std::size_t line) {
  std::fprintf(stderr, "help loader: %s (topic %zu, line %zu)\n", what, topic, line);
  std::abort();
}

// A decoded text line with its markup taken out, as the viewer draws it.
void check_line(const std::string& decoded, std::size_t topic, std::size_t i, byte titleattr,
                byte markattr) {
  if (decoded.size() < helpfile::TEXTWIDTH || decoded.size() > 255)
    fail("decoded line length", topic, i);
  std::string line = decoded;
  const auto bars = helpfile::GETSPANS(line, '|', titleattr);
  const auto marks = helpfile::GETSPANS(line, '~', markattr);
  if (line.find('|') != std::string::npos || line.find('~') != std::string::npos)
    fail("a marker left in the line", topic, i);
  for (const auto* spans : {&bars, &marks}) {
    if (spans->size() > helpfile::MAXSPANS) fail("more than ten spans", topic, i);
    for (const helpfile::Span& s : *spans)
      if (s.start < 1 || s.len > 75) fail("span out of range", topic, i);
  }
}

void check_topic(std::span<const byte> file, helpfile::word topic, std::size_t maxavail) {
  const helpfile::LoadedTopic r = helpfile::load_topic(file, topic, maxavail);
  if (r.status != helpfile::LoadError::NONE) return;
  if (r.buffer.size() != r.header.BUFSIZE || r.used > r.buffer.size() || r.used > r.topic.SIZE)
    fail("text block outside its buffer", topic, 0);
  if (r.topic.TITLE.size() > helpfile::TITLEMAX) fail("title too long", topic, 0);
  check_line(helpfile::DECODELINE(r.topic.TITLE), topic, 0, r.header.TITLEATTR, r.header.MARKATTR);

  const std::span<const byte> block = std::span<const byte>(r.buffer).first(r.used);
  const std::size_t lines = std::min<std::size_t>(r.topic.LINES, 2000);
  for (std::size_t i = 0; i + 1 < lines; ++i) {
    const auto stored = helpfile::stored_line(block, i);
    if (!stored) break;  // every later line is missing too
    const auto* first = reinterpret_cast<const byte*>(stored->data());
    if (first < block.data() || first + stored->size() > block.data() + block.size())
      fail("stored line outside its block", topic, i);
    check_line(helpfile::DECODELINE(*stored), topic, i, r.header.TITLEATTR, r.header.MARKATTR);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > helpfile::FILELIMIT + 16) return -1;
  const std::span<const byte> file(data, size);
  const auto header = helpfile::read_header(file);
  if (!header) {
    if (helpfile::load_topic(file, 0, 65536).status != helpfile::LoadError::DAMAGED)
      fail("short file loaded", 0, 0);
    return 0;
  }
  // The index: the record table as far as the file holds it, every title in it.
  const std::span<const byte> table = file.subspan(helpfile::HEADERSIZE);
  for (std::size_t k = 0; k < header->TOPICS; ++k) {
    const auto rec = helpfile::read_topic(table, k);
    if (!rec) break;
    if (rec->TITLE.size() > helpfile::TITLEMAX) fail("index title too long", k, 0);
    (void)helpfile::unscramble(rec->TITLE);
  }
  // Topics: the first 64, the last one and one past it, with memory to spare and with too little.
  const std::size_t topics = header->TOPICS;
  for (std::size_t t = 0; t < std::min<std::size_t>(topics, 64); ++t)
    check_topic(file, static_cast<helpfile::word>(t), 65536);
  check_topic(file, static_cast<helpfile::word>(topics == 0 ? 0 : topics - 1), 65536);
  check_topic(file, static_cast<helpfile::word>(topics), 65536);
  check_topic(file, 0, header->BUFSIZE == 0 ? 0 : header->BUFSIZE - 1u);
  return 0;
}
