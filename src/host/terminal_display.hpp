// SPDX-License-Identifier: MIT
// The terminal's screen: curses set up and put back, the active video memory
// drawn cell by cell, the cursor, the bell, suspend and resume, and the
// notice shown while the terminal is too small. Curses stays inside
// terminal_display.cpp; nothing here needs its header. The terminal session
// (terminal_session.hpp) opens and closes it between its other layers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/system_call.hpp"
#include "host/terminal_input.hpp"
#include "host/terminal_output.hpp"

namespace platform {

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The locale, and whether the terminal type can show the screen; prints a
  // message and returns false if not. Sends nothing.
  bool usable();
  // Curses on the terminal, writing to `out` (the relay's pipe, or a copy of
  // standard output without a relay); no_color draws without any colour.
  // Prints a message and returns false if curses cannot start.
  bool open(Fd out, OutputRelay& relay, bool no_color);
  // The shell's screen back and curses' descriptor closed (the modes are the
  // session's to put back).
  void close();
  // The character set has no Cyrillic letters (the way out says so).
  bool cyrillic_lost() const;

  // The terminal reports the pointer.
  bool mouse() const;
  std::uint64_t escape_delay_us() const;
  // The key strings of the terminal's description, read when it opened.
  const std::vector<terminal::KeyString>& key_strings() const;
  void bell();
  // Ctrl+L: the whole screen drawn anew, over whatever else wrote to the terminal.
  void repaint();
  // Looks at the flags the signal handlers set.
  void service_signals();
  // Draws what changed in the active video memory and the cursor; returns false
  // if nothing had to be sent.
  bool flush();
  // Changed cells are left for the next flush: one picture never exceeds what
  // the relay's pipe holds.
  bool more_to_draw() const;
  // Smaller than 80×25: the notice is shown instead of the screen.
  bool too_small() const;
  // Readable when a flush held back for a terminal that had not taken the
  // last picture can go (-1: none); take_output_ready() empties it.
  int output_ready_fd() const;
  void take_output_ready();

 private:
  class Curses;
  std::unique_ptr<Curses> curses_;
};

}  // namespace platform
