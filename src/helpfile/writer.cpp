// SPDX-License-Identifier: MIT
// The help file's writer: topics in, the help file's bytes out.
#include <algorithm>

#include "helpfile/helpfile.hpp"

namespace helpfile {

namespace {

// Builds the whole file image in memory: a header, a table of fixed-size topic records, then the
// text blocks back to back. write_help first checks and encodes every topic, because the block
// sizes decide the size of the image and the offsets in the table. Only then does it fill in
// header, records and text. A broken limit gives nullopt before the image is allocated.
constexpr std::string_view SIGNATURE = "VELKORA HELP FILE\r\n\x1A";  // in the reserved bytes

// Low byte first. Bits above 16 are dropped without notice, so write_help checks its sizes before
// it calls this.
void put_word(std::vector<byte>& out, std::size_t at, std::size_t v) {
  out[at] = static_cast<byte>(v & 0xFF);
  out[at + 1] = static_cast<byte>((v >> 8) & 0xFF);
}

// The XOR with the position is its own inverse.
std::string scramble(std::string_view s) { return unscramble(s); }

// Bytes 0 and 1 are the markers encode_line uses for runs of spaces; in a text they would read as
// packed spaces.
bool storable(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<byte>(c) == 0 || static_cast<byte>(c) == 1; });
}

}  // namespace

// One space stays, two become byte 0, three or more become byte 1 and a count. 300 spaces give 1,
// 255, 1, 45; 256 give 1, 255 and a plain space. Packing never lengthens a line, so a line of at
// most 255 bytes has a length that fits its one-byte prefix.
std::string encode_line(std::string_view text) {
  std::string packed;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      packed += text[i++];
      continue;
    }
    std::size_t run = 0;
    while (i + run < text.size() && text[i + run] == ' ') ++run;
    i += run;
    while (run > 0) {
      if (run == 1) {
        packed += ' ';
        run = 0;
      } else if (run == 2) {
        packed += '\0';
        run = 0;
      } else {
        const std::size_t c = std::min<std::size_t>(run, 255);
        packed += '\1';
        packed += static_cast<char>(c);
        run -= c;
      }
    }
  }
  return scramble(packed);
}

std::optional<std::vector<byte>> write_help(const std::vector<SourceTopic>& topics,
                                           byte titleattr, byte markattr) {
  if (topics.size() > 0xFFFF) return std::nullopt;
  std::vector<std::string> blocks;
  for (const auto& t : topics) {
    if (t.title.size() > TITLEMAX || !storable(t.title)) return std::nullopt;
    if (t.lines.size() + 1 > 0xFFFF) return std::nullopt;
    std::string block;
    for (const auto& line : t.lines) {
      if (line.size() > 255 || !storable(line)) return std::nullopt;
      const std::string stored = encode_line(line);
      block += static_cast<char>(stored.size());
      block += stored;
    }
    if (block.size() > 0xFFFF) return std::nullopt;
    blocks.push_back(std::move(block));
  }

  const std::size_t table_end = HEADERSIZE + TOPICSIZE * topics.size();
  std::size_t total = table_end;
  // Size of the largest single block, stored in the header at 25.
  std::size_t bufsize = 0;
  for (const auto& b : blocks) {
    total += b.size();
    bufsize = std::max(bufsize, b.size());
  }
  if (total > FILELIMIT) return std::nullopt;

  std::vector<byte> out(total, 0);
  std::copy(SIGNATURE.begin(), SIGNATURE.end(), out.begin());
  put_word(out, 21, topics.size());
  put_word(out, 25, bufsize);
  out[27] = titleattr;
  out[28] = markattr;
  std::size_t ofs = table_end;
  for (std::size_t k = 0; k < topics.size(); ++k) {
    const std::size_t rec = HEADERSIZE + TOPICSIZE * k;
    const std::string title = scramble(topics[k].title);
    out[rec] = static_cast<byte>(title.size());
    std::copy(title.begin(), title.end(), out.begin() + static_cast<std::ptrdiff_t>(rec + 1));
    // An empty block at the very end of a full 64 KiB file still needs an offset that fits.
    put_word(out, rec + 69, blocks[k].empty() ? 0 : ofs);
    put_word(out, rec + 71, topics[k].lines.size() + 1);
    put_word(out, rec + 73, blocks[k].size());
    std::copy(blocks[k].begin(), blocks[k].end(), out.begin() + static_cast<std::ptrdiff_t>(ofs));
    ofs += blocks[k].size();
  }
  return out;
}

}  // namespace helpfile
