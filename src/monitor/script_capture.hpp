// SPDX-License-Identifier: MIT
// One strobe-response capture from a script (velkora --capture[=DIR]): the
// oscilloscope's capture and files without its window.
#pragma once

#include <string>

namespace monitor {

struct ScriptResult {
  int status = 0;       // exit status: 0 done, 2 failed
  std::string message;  // one line: for standard output when done, else for standard error
};

// On a running machine: takes one capture on the port the program's arguments
// select, exactly as the oscilloscope does, and writes its three files into
// dir (empty: the current directory). A dir that is not a directory fails
// before the port is touched.
ScriptResult script_capture(const std::string& dir);

}  // namespace monitor
