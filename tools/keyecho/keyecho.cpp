// SPDX-License-Identifier: MIT
// keyecho: shows every keystroke as the program's console delivers it and the
// pointer state as its mouse driver reports it, on the same terminal host as
// the program. "q" ends it with exit status 0.
//
//   KEY 97        an ordinary key (its CP866 code)
//   KEY 0 59      an extended key (0, then the scan code)
//   MOUSE 10 5 1  pointer cell (column, row) and buttons (1 left, 2 right, 4 middle)
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "host/command_line.hpp"
#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "machine/machine.hpp"
#include "host/terminal.hpp"

namespace {

constexpr int LOG_TOP = 3, LOG_ROWS = 18;

void put(int x, int y, std::string_view cp866_text, platform::byte attr, int width = 0) {
  auto& buffer = platform::active_buffer();
  const int n = width > 0 ? width : static_cast<int>(cp866_text.size());
  for (int i = 0; i < n && x + i <= 80; ++i) {
    const auto ch = i < static_cast<int>(cp866_text.size()) ? static_cast<platform::byte>(cp866_text[static_cast<std::size_t>(i)])
                                                            : platform::byte{' '};
    buffer.set_cell(platform::VideoBuffer::index(x + i, y), static_cast<platform::word>(attr << 8 | ch));
  }
}

void run() {
  platform::Regs r;
  r.AX = 0x0100;  // hide the cursor
  r.CX = 0x2000;
  platform::VIDEO_BIOS(r);
  r = {};
  r.AX = 0x21;
  platform::MOUSE_DRIVER(r);
  const bool mouse = r.AX == 0xFFFF;
  r = {};
  r.AX = 1;
  platform::MOUSE_DRIVER(r);

  for (int y = 1; y <= 25; ++y) put(1, y, "", 0x07, 80);
  put(1, 1, " keyecho: keys and pointer as the program receives them; q ends", 0x1F, 80);
  put(1, 22, mouse ? " pointer device: yes" : " pointer device: none", 0x07, 40);
  // Colour check: foregrounds 0 … F on black, backgrounds 0 … 7 under white.
  for (int c = 0; c < 16; ++c) put(2 + c, 24, std::string(1, "0123456789ABCDEF"[c]), static_cast<platform::byte>(c));
  for (int c = 0; c < 8; ++c) put(20 + c, 24, std::string(1, static_cast<char>('0' + c)), static_cast<platform::byte>(c << 4 | 0x0F));
  put(30, 24, "blink", 0x8E);
  put(2, 25, "Кириллица: АБВ жЖ ё  рамки: ║═╬ ┌─┐ ░▒▓█"_cp, 0x07);

  std::deque<std::string> log;
  unsigned count = 0;
  auto record = [&](std::string line) {
    log.push_back(std::move(line));
    while (log.size() > LOG_ROWS) log.pop_front();
    int y = LOG_TOP;
    for (const auto& l : log) put(2, y++, l, 0x0E, 40);
    put(1, 21, " events: " + std::to_string(++count), 0x07, 20);
  };

  unsigned last_buttons = 0;
  int last_x = -1, last_y = -1;
  for (;;) {
    while (console::KEYPRESSED()) {
      const platform::byte k = console::READKEY();
      if (k == 0) {
        record("KEY 0 " + std::to_string(console::READKEY()));
      } else {
        record("KEY " + std::to_string(k));
        if (k == 'q') platform::HALT(0);
      }
    }
    r = {};
    r.AX = 3;
    platform::MOUSE_DRIVER(r);
    const int x = r.CX / 8 + 1, y = r.DX / 8 + 1;
    if (mouse && (r.BX != last_buttons || x != last_x || y != last_y)) {
      last_buttons = r.BX;
      last_x = x;
      last_y = y;
      record("MOUSE " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(r.BX));
    }
    platform::idle();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("Usage: keyecho\nShows each key and pointer state as the program receives them; q ends.");
      return 0;
    }
  return platform::run_in_terminal(platform::default_config(), run);
}
