// SPDX-License-Identifier: MIT
// The program in a real terminal: the video memory shown through the terminal,
// its keys and pointer reports fed to the machine as keystrokes and mouse
// states, the terminal put back as it was on every way out.
#pragma once

#include <functional>

#include "common/config.hpp"

namespace platform {

// Starts the machine with the configuration on the terminal of standard input
// and output, runs program and returns its exit code (HALT's code, 0 if it
// returns). Returns 2 with a one-line message on standard error, before the
// screen is touched, when standard input or output is not a terminal or an
// adapter cannot be opened. SIGINT, SIGTERM and SIGHUP end the process with
// 128 + the signal after the terminal is restored; crash signals restore it
// and are raised again (terminal_signals.hpp); neither waits for a terminal
// that takes no output. Ctrl+Z suspends and the screen is redrawn on return;
// without job control it does nothing.
int run_in_terminal(const Config& config, const std::function<void()>& program);

}  // namespace platform
