// SPDX-License-Identifier: MIT
// The terminal key decoder, differential: the input decoded in one read must
// give exactly the events of the same bytes split into reads, one byte per read
// and at points a hash of the input picks; with the built-in forms alone, and
// with a terminal's key strings (vt100's and the Linux console's, and strings
// that begin one another) added. Every pointer event lies on the
// screen, and no key has the code 0, which the console reserves for the first
// byte of an extended key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal_input.hpp"

namespace {

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;
using platform::terminal::KeyString;

const std::vector<KeyString> TERMINAL_KEYS = {
    {"\x1bOt", InputEvent::extended(63)}, {"\x1bOx", InputEvent::extended(68)},
    {"\x1bOq", InputEvent::extended(71)}, {"\x1b[[E", InputEvent::extended(63)},
    {"\x1b\t", InputEvent::extended(15)}, {"\x1b[G", std::nullopt},
    {"\x1b[1~", InputEvent::extended(71)}, {"\x1b[1~5", InputEvent::extended(72)},
    {"\x1b[M", InputEvent::extended(80)},  {"\b", InputEvent::extended(75)},
};

constexpr std::uint64_t LATE = 1'000'000'000;  // long after every escape delay

// Feeds the chunks one read each, a microsecond apart (well inside the escape
// delay, so no timing decides anything), lets the host's expiry run between
// reads as the terminal host does, and settles what is left at the end.
std::vector<InputEvent> decode(std::string_view bytes, const std::vector<std::size_t>& cuts,
                               unsigned& buttons, bool terminal_keys) {
  InputDecoder d;
  if (terminal_keys) d.set_key_strings(TERMINAL_KEYS);
  std::vector<InputEvent> out;
  std::size_t from = 0;
  std::uint64_t now = 1;
  for (std::size_t cut : cuts) {
    d.feed(bytes.substr(from, cut - from), now, out);
    d.expire(now, out);
    from = cut;
    ++now;
  }
  d.feed(bytes.substr(from), now, out);
  d.expire(LATE, out);
  buttons = d.buttons();
  return out;
}

[[noreturn]] void fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "key decoder: %s (event %zu)\n", what, at);
  std::abort();
}

void compare(const std::vector<InputEvent>& whole, const std::vector<InputEvent>& split,
             const char* how) {
  for (std::size_t i = 0; i < whole.size() && i < split.size(); ++i)
    if (!(whole[i] == split[i])) fail(how, i);
  if (whole.size() != split.size()) fail(how, std::min(whole.size(), split.size()));
}

// Both checks, with or without the terminal's key strings.
void check(std::string_view bytes, bool terminal_keys) {
  const std::size_t size = bytes.size();
  unsigned whole_buttons = 0, split_buttons = 0;
  const std::vector<InputEvent> whole = decode(bytes, {}, whole_buttons, terminal_keys);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const InputEvent& e = whole[i];
    // A key with code 0 would be read as the first byte of an extended key.
    if (e.kind == InputEvent::Kind::Key && e.code == 0) fail("a key with code 0", i);
    if (e.kind == InputEvent::Kind::Mouse &&
        (e.column < 1 || e.column > 80 || e.row < 1 || e.row > 25 || e.buttons > 7))
      fail("pointer event off the screen", i);
  }

  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < size; ++i) every_byte.push_back(i);
  compare(whole, decode(bytes, every_byte, split_buttons, terminal_keys), "one byte per read differs");
  if (split_buttons != whole_buttons) fail("buttons held differ, one byte per read", whole.size());

  // Cut points from a hash of the input (FNV-1a, then a xorshift stream).
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < size; ++i) {
    h ^= h << 13;
    h ^= h >> 7;
    h ^= h << 17;
    if (h % 5 == 0) cuts.push_back(i);
  }
  compare(whole, decode(bytes, cuts, split_buttons, terminal_keys), "random split differs");
  if (split_buttons != whole_buttons) fail("buttons held differ, random split", whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes, false);
  check(bytes, true);
  return 0;
}
