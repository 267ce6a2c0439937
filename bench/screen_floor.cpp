// SPDX-License-Identifier: MIT
// The floor for the start-up and memory benchmarks: the terminal host and the
// machine alone show one 80×25 frame like the program's first one (a patterned
// background in colour, a framed box with a title and two lines of text), then
// wait for a key and end. No unit runs: measured in the same harness as the
// program, it tells what the process start, the terminal library behind the
// host and the host itself cost before the program does anything.
#include <string_view>

#include "common/config.hpp"
#include "host/terminal.hpp"
#include "machine/console.hpp"
#include "machine/machine.hpp"

namespace {

using platform::VideoBuffer;

void put(VideoBuffer& v, long x, long y, std::string_view text, std::uint8_t attr) {
  for (char c : text)
    v.set_cell(VideoBuffer::index(x++, y), static_cast<platform::word>(attr << 8 | static_cast<std::uint8_t>(c)));
}

}  // namespace

int main() {
  return platform::run_in_terminal(platform::Config{}, [] {
    VideoBuffer& v = platform::active_buffer();
    constexpr std::uint8_t BACKGROUND = 0x17, BOX = 0x70;
    for (long n = 0; n < VideoBuffer::VISIBLE; ++n) v.set_cell(n, BACKGROUND << 8 | 0xB1);  // ▒
    constexpr long LEFT = 19, TOP = 6, RIGHT = 61, BOTTOM = 14;
    for (long y = TOP; y <= BOTTOM; ++y) {
      const bool edge = y == TOP || y == BOTTOM;
      put(v, LEFT, y, edge ? (y == TOP ? "\xDA" : "\xC0") : "\xB3", BOX);  // ┌ └ │
      for (long x = LEFT + 1; x < RIGHT; ++x) put(v, x, y, edge ? "\xC4" : " ", BOX);  // ─
      put(v, RIGHT, y, edge ? (y == TOP ? "\xBF" : "\xD9") : "\xB3", BOX);  // ┐ ┘ │
    }
    put(v, 35, TOP, "  VELKORA  ", BOX);
    put(v, 27, 8, "a floor for the benchmarks", BOX);
    put(v, 31, 10, "press any key", BOX);
    console::READKEY();  // the host draws the frame while it waits
  });
}
