// Small helpers shared by the main-program tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/config.hpp"
#include "platform/cp866.hpp"
#include "support/session.hpp"

namespace monitor_test {

// Characters of a UTF-8 text.
inline int length(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

inline platform::Config config_with(std::vector<std::string> args) {
  platform::Config c = platform::default_config();
  c.args = std::move(args);
  return c;
}

// A help file whose topic k has the title titles[k] and one text line; the
// tests only need to tell which topic a viewer opened.
inline void write_help_file(const std::string& path, const std::vector<std::string>& titles_utf8) {
  std::vector<std::uint8_t> out(29, 0);
  const auto put16 = [&out](std::size_t at, unsigned v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const std::size_t topics = titles_utf8.size();
  put16(21, static_cast<unsigned>(topics));
  put16(25, 256);
  out[27] = 0x3E;
  out[28] = 0x3F;
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t k = 0; k < topics; ++k) {
    const std::string line = cp866::from_utf8("text " + std::to_string(k));
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(line.size())};
    for (std::size_t p = 0; p < line.size(); ++p)
      block.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[p]) ^ (p + 1)));
    blocks.push_back(block);
  }
  std::size_t ofs = 29 + 75 * topics;
  for (std::size_t k = 0; k < topics; ++k) {
    const std::string title = cp866::from_utf8(titles_utf8[k]);
    std::vector<std::uint8_t> rec(75, 0);
    rec[0] = static_cast<std::uint8_t>(title.size());
    for (std::size_t p = 0; p < title.size(); ++p)
      rec[1 + p] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(title[p]) ^ (p + 1));
    rec[69] = static_cast<std::uint8_t>(ofs & 0xFF);
    rec[70] = static_cast<std::uint8_t>(ofs >> 8);
    rec[71] = 2;  // one line shown
    rec[73] = static_cast<std::uint8_t>(blocks[k].size());
    out.insert(out.end(), rec.begin(), rec.end());
    ofs += blocks[k].size();
  }
  for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace monitor_test
