// SPDX-License-Identifier: MIT
// Hostile arguments and environment for the command line: parse_command_line
// must never crash, and its message (like any value shown through printable)
// must be one line of valid UTF-8 without control characters (C0, DEL or C1),
// of bounded length, so that it can neither retitle nor clear the terminal.
//
// Input: NUL-separated fields; the first six are VELKORA_LPT1 … VELKORA_LPT4,
// VELKORA_PRN and NO_COLOR (an empty field: unset), the rest the arguments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "command line: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// Strict UTF-8 with no control character in it; returns the number of characters.
std::size_t check_shown(std::string_view s, std::size_t max_bytes) {
  if (s.size() > max_bytes) fail("too long", s.substr(0, 80));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++chars) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) fail("not UTF-8", s);
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) fail("not UTF-8", s);
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < SHORTEST[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) fail("not UTF-8", s);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) fail("a control character", s);
    i += n;
  }
  return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 100000) return -1;
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      fields.emplace_back();
    else
      fields.back() += static_cast<char>(data[i]);
  }
  static const char* const VARIABLES[] = {"VELKORA_LPT1", "VELKORA_LPT2", "VELKORA_LPT3",
                                          "VELKORA_LPT4", "VELKORA_PRN",  "NO_COLOR"};
  std::vector<const char*> argv{"velkora"};
  for (std::size_t i = 6; i < fields.size(); ++i) argv.push_back(fields[i].c_str());
  argv.push_back(nullptr);
  const auto getenv = [&](const char* name) -> const char* {
    for (std::size_t v = 0; v < 6; ++v)
      if (std::string_view(name) == VARIABLES[v])
        return v < fields.size() && !fields[v].empty() ? fields[v].c_str() : nullptr;
    return nullptr;
  };
  const platform::ParseResult r =
      platform::parse_command_line(static_cast<int>(argv.size() - 1), argv.data(), getenv);
  if (!r.error.empty()) check_shown(r.error, 1000);
  // At most 60 characters of the value, each shown as itself or as \xHH, then "…".
  for (const std::string& f : fields)
    if (check_shown(platform::printable(f, 60), 60 * 4 + 3) > 60 * 4 + 1)
      fail("printable too long", f);
  return 0;
}
