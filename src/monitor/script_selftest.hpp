// SPDX-License-Identifier: MIT
// The loopback self-test from a script (velkora --selftest): the pins
// window's test without its window.
#pragma once

#include "monitor/script_capture.hpp"

namespace monitor {

// On a running machine: tests the port the program's arguments select. Status
// 0 when every line passes, 1 when one fails or no plug answers (the message
// holds a line per line tested, then the verdict), 2 when the test cannot run
// (no port, a device that was replaced by the default).
ScriptResult script_selftest();

}  // namespace monitor
