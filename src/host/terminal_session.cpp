// SPDX-License-Identifier: MIT
// The terminal session: its layers set up in order and taken down in reverse.
#include "host/terminal_session.hpp"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "common/system_call.hpp"

#include "host/terminal_signals.hpp"

namespace platform {

void TerminalSession::Handlers::install() {
  signals::install();
  installed = true;
}

void TerminalSession::Handlers::uninstall() {
  if (!installed) return;
  installed = false;
  signals::uninstall();
}

void TerminalSession::ExitTimer::arm(int code, unsigned ms) {
  signals::arm_exit(code, ms);
  armed = true;
}

void TerminalSession::ExitTimer::pause() {
  if (armed) signals::pause_exit();
}

void TerminalSession::ExitTimer::disarm() {
  if (!armed) return;
  armed = false;
  signals::disarm_exit();
}

TerminalSession::~TerminalSession() { end(1); }

bool TerminalSession::open(bool no_color, std::size_t pipe_bytes) {
  if (open_) return true;
  if (!screen_.usable()) return false;
  handlers_.install();
  // Curses writes to the relay's pipe from its first byte on, so a terminal
  // that takes no output holds only the relay. Without a relay it writes to a
  // copy of standard output.
  Fd out(::dup(STDOUT_FILENO));
  if (out) relay_.start(out.get(), STDOUT_FILENO, pipe_bytes);
  if (!screen_.open(std::move(out), relay_, no_color)) {
    relay_.finish(signals::stall_bound_ms());
    handlers_.uninstall();
    return false;
  }
  open_ = true;
  return true;
}

void TerminalSession::end(int exit_code) {
  if (!open_) return;
  open_ = false;
  // Nothing below waits for the terminal but the relay's drain, which gives up
  // once the terminal has taken nothing for a while; the timer bounds the rest
  // all the same (without a relay, curses writes to the terminal itself).
  exit_timer_.arm(exit_code, signals::stall_bound_ms());
  screen_.close();
  exit_timer_.pause();  // a slow line that still takes bytes is not cut off
  const bool drained = relay_.finish(signals::stall_bound_ms());
  exit_timer_.arm(exit_code, signals::EXIT_BOUND_MS);
  if (!drained)
    signals::restore_now();  // a terminal that takes nothing: what can be put back without waiting
  else
    signals::restore_shell_modes();
  signals::clear_restore();  // the screen is back; only the modes are left to a late timer
  if (screen_.cyrillic_lost())
    std::fprintf(stderr, "velkora: this terminal's character set has no Cyrillic letters; "
                         "run it with a UTF-8 locale to see the texts\n");
  exit_timer_.disarm();
  handlers_.uninstall();
}

}  // namespace platform
