// SPDX-License-Identifier: MIT
// Signal handling of the terminal host. Everything a handler runs is in
// terminal_signals.cpp and is async-signal-safe: a handler sets a flag and
// writes one byte to a pipe, or it restores the terminal without ever blocking
// and ends the process.
#pragma once

#include "common/fatal_cleanup.hpp"

namespace platform::signals {

// Saves the terminal's modes as the shell left them, opens the wake-up pipe
// and installs the handlers:
// - SIGPIPE ignored (a write gives EPIPE);
// - every other signal whose default action ends the process (SIGINT, SIGTERM,
//   SIGHUP, SIGALRM, SIGUSR1 … and the real-time signals): cleanup, terminal
//   restored, then the signal raised again with its default action, so that a
//   parent sees the process end by it; one ignored from the start stays ignored;
// - crash signals and SIGQUIT: the same with every other signal blocked
//   (status and core dump as without the handler);
// - SIGWINCH, SIGTSTP, SIGCONT: a flag, and a byte on the wake-up pipe.
void install();
// The previous handlers back, the pipe closed.
void uninstall();
// The terminal's modes as install() found them (nothing if it could not read them).
void restore_shell_modes();

// The bytes that put the terminal back (modes the program set, screen, cursor);
// at most 511 are kept. restore_now() writes them.
void set_restore(const char* bytes, unsigned long length);
void clear_restore();

// Puts the terminal back at once: one write attempt of the restore bytes that
// does not wait for a terminal that takes no output, and the shell's modes set
// without waiting for output to drain. Async-signal-safe.
void restore_now();

// Ends the process with `code` after restore_now() unless disarm_exit() comes
// within `ms` milliseconds: bounds the normal way out on a terminal that takes
// no output. Arming again sets a new code and bound; pause_exit() stops the
// countdown and leaves the timer's handler in place; disarm_exit() stops it and
// puts back the SIGALRM disposition from before the first arm_exit().
void arm_exit(int code, unsigned ms);
void pause_exit();
void disarm_exit();

// How long the way out may wait for the terminal: base_ms, and on a serial
// line as long again as `pending` bytes plus the line's own output queue take
// at its speed (at 9600 baud, 500 ms carry only about 480 bytes). A
// pseudo-terminal gets base_ms.
unsigned exit_bound_ms(unsigned base_ms, unsigned long pending);
// The same for a line of `baud` (0: unknown) with `bytes` still to go out.
unsigned exit_bound_ms(unsigned base_ms, unsigned long baud, unsigned long bytes);
// The longest the way out waits for the terminal.
constexpr unsigned EXIT_BOUND_MS = 500;
// How long a wait for a terminal that takes nothing lasts before it gives up:
// EXIT_BOUND_MS, longer on a slow serial line by one piece of the relay's writes.
unsigned stall_bound_ms();

// SIGPIPE ignored: a write to a pipe or socket whose reader has gone fails
// with EPIPE instead of ending the process. For every mode of the program.
void ignore_broken_pipe();

// A stop can be undone: some ancestor in this session is in another process
// group (a shell with job control), so the process group is not orphaned.
bool stoppable();
// Stops the process as SIGTSTP's default action does; returns once it is continued.
void stop_process();

// Read end of the wake-up pipe (-1 when not installed): readable once a flag is set.
int wake_fd();

// The flags the handlers set since the last call; reading them clears them and
// empties the pipe.
struct Pending {
  bool resized = false;    // SIGWINCH
  bool stop = false;       // SIGTSTP: the user asked to suspend
  bool continued = false;  // SIGCONT
  bool any() const { return resized || stop || continued; }
};
Pending take();

}  // namespace platform::signals
