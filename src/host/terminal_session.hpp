// SPDX-License-Identifier: MIT
// The program's time on the terminal as one object. It sets up, in this order,
// the signal handlers (with the shell's terminal modes), the output relay,
// curses writing through the relay, and, once the session ends, the exit timer
// that bounds the way out; it takes them down in the reverse order, in end()
// and in its destructor. The ending signals and crashes take the same way
// within what a handler may do (terminal_signals.hpp): the countdown stopped,
// the screen's restore bytes and the shell's modes, the default action.
#pragma once

#include <cstddef>

#include "host/terminal_display.hpp"
#include "host/terminal_output.hpp"

namespace platform {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Sets everything up on the terminal of standard input and output, the
  // relay's pipe asked for pipe_bytes. Prints a message and returns false,
  // with nothing left set up, if the terminal cannot be used.
  bool open(bool no_color, std::size_t pipe_bytes = OutputRelay::PIPE_BYTES);
  // The shell's screen, modes and signal dispositions back. On a terminal that
  // takes no output this gives up after a bound and ends the process with
  // exit_code. A second call does nothing.
  void end(int exit_code);

  Terminal& screen() { return screen_; }

 private:
  // The layers, each undone by its own destructor too, members in reverse.
  struct Handlers {
    bool installed = false;
    void install();
    void uninstall();
    ~Handlers() { uninstall(); }
  };
  struct ExitTimer {
    bool armed = false;
    void arm(int code, unsigned ms);
    void pause();
    void disarm();
    ~ExitTimer() { disarm(); }
  };
  Handlers handlers_;
  OutputRelay relay_;
  Terminal screen_;
  ExitTimer exit_timer_;
  bool open_ = false;
};

}  // namespace platform
