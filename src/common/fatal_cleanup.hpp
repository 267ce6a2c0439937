// SPDX-License-Identifier: MIT
// The table of routines that the fatal-signal path runs before the process
// ends: adapters register here to let go of real ports, and the host's signal
// handlers (host/terminal_signals.hpp) run them. Lock-free and
// async-signal-safe throughout.
#pragma once

namespace platform::signals {

// Routines run by the handlers of ending signals and crashes before the terminal
// is restored, in table order (for example to let go of real ports). Each
// must be async-signal-safe, must not block, and may run more than once. At most
// 8; add_cleanup returns false when the table is full. Safe to call at any time.
using Cleanup = void (*)();
bool add_cleanup(Cleanup routine);
void remove_cleanup(Cleanup routine);

// Runs every registered routine once, in table order. Async-signal-safe.
void run_cleanup();

}  // namespace platform::signals
