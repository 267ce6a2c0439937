// SPDX-License-Identifier: MIT
// The machine without a terminal, for commands run from scripts: the screen,
// keyboard and pointer exist only inside the machine and nothing is shown.
#pragma once

#include <functional>

#include "common/config.hpp"

namespace platform {

// What the ending signals do while the program runs headless.
enum class HeadlessSignals {
  Default,  // as the process inherited them
  // Every ending signal (INT, TERM, HUP, QUIT, ALRM, USR1, USR2, VTALRM,
  // PROF, POLL, PWR, STKFLT, XCPU and the real-time ones; one that was ignored
  // at start stays ignored) asks for a stop (request_stop) that a long run
  // ends at; a second one of the same kind ends the process at once.
  // end_by_stop_signal ends the process by the first one after the run has
  // said what it did. SIGPIPE and SIGXFSZ are ignored, so a closed pipe or
  // the file size limit make the write fail instead of ending the process.
  StopRequest,
  // SIGINT, SIGTERM, SIGHUP (unless it was ignored) and SIGQUIT run the
  // fatal-signal cleanup table (temporary files, claimed ports) and then end
  // the process with the signal's default action, as without the handler.
  Cleanup,
};

// Starts the machine with the configuration on a host with the system's clock
// and no input, runs program and returns its result (HALT's code if it ends
// that way). Returns 2 with a one-line message on standard error when an
// adapter cannot be opened. The warnings about opened ports go to standard
// error first, one line each; a detected device that could not be opened is
// not reported: the program asks replaced_device() for the ports it uses.
int run_headless(const Config& config, const std::function<int()>& program,
                 HeadlessSignals signals = HeadlessSignals::Default);

// The ending signal that asked the last StopRequest run to stop; 0 if none did.
int stop_signal();
// After a StopRequest run that a signal stopped: ends the process by that
// signal with its default action, so that the parent sees it. Returns when no
// signal stopped the run.
void end_by_stop_signal();

}  // namespace platform
