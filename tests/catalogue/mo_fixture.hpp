// SPDX-License-Identifier: MIT
// A compiled catalogue (.mo) built in memory, for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mo_fixture {

// Entries (key, translation); a key is "context\4original" or "original".
// The keys must be sorted, as msgfmt writes them (the reader does not rely on it).
inline std::vector<std::uint8_t> build(const std::vector<std::pair<std::string, std::string>>& entries,
                                       bool big_endian = false) {
  std::vector<std::uint8_t> out;
  const auto put = [&](std::size_t at, std::uint32_t v) {
    if (out.size() < at + 4) out.resize(at + 4);
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(v >> (big_endian ? 24 - 8 * i : 8 * i));
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = 28, translations = 28 + 8 * n;
  std::uint32_t text = 28 + 16 * n;
  put(0, 0x950412de);
  put(4, 0);
  put(8, n);
  put(12, originals);
  put(16, translations);
  put(20, 0);
  put(24, text);
  std::vector<std::uint8_t> strings;
  const auto add = [&](std::size_t table_at, const std::string& s) {
    put(table_at, static_cast<std::uint32_t>(s.size()));
    put(table_at + 4, text + static_cast<std::uint32_t>(strings.size()));
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
  };
  for (std::uint32_t i = 0; i < n; ++i) add(originals + 8 * i, entries[i].first);
  for (std::uint32_t i = 0; i < n; ++i) add(translations + 8 * i, entries[i].second);
  out.resize(text);
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

}  // namespace mo_fixture
