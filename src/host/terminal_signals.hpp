// Signal handling of the terminal host. Everything a handler runs is in
// terminal_signals.cpp and is async-signal-safe: a handler sets a flag and
// writes one byte to a pipe, or it restores the terminal without ever blocking
// and ends the process.
#pragma once

#include "common/fatal_cleanup.hpp"

namespace platform::signals {

// Saves the terminal's modes as the shell left them, opens the wake-up pipe
// and installs the handlers:
// - SIGINT, SIGTERM, SIGHUP: cleanup, terminal restored, exit with 128 + the signal;
// - crash signals and SIGQUIT: the same, then the signal is raised again with
//   its default action (status and core dump as without the handler);
// - SIGWINCH, SIGTSTP, SIGCONT: a flag, and a byte on the wake-up pipe.
void install();
// The previous handlers back, the pipe closed.
void uninstall();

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
// no output.
void arm_exit(int code, unsigned ms);
void disarm_exit();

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
