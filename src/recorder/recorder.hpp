// SPDX-License-Identifier: MIT
// velkora --record: the watched port's data, status and control registers
// sampled on an absolute schedule (or as fast as the port answers) for as long
// as it takes, into a value change dump with only the changes, optionally
// starting at a trigger edge with samples kept from before it.
//
// The parts: the trigger (trigger.hpp), the samples kept from before it
// (pre_trigger_ring.hpp), the session's loop (record_session.hpp), the dump
// and its file (vcd_recording.hpp), and the texts (record_text.hpp).
#pragma once

#include <string>

#include "common/config.hpp"
#include "recorder/record_text.hpp"
#include "recorder/trigger.hpp"

namespace recorder {

struct Outcome {
  int status = 0;          // 0 done; 1 ended by a fault mid-run (file kept); 2 nothing recorded
  std::string message;     // the summary, or what went wrong (one line)
  bool to_stdout = false;  // the summary of a run whose file is not standard output
};

// On a running machine: records the port the program's arguments select. A
// detected device that was replaced by the simulation is refused (nothing is
// recorded, no file made); a trigger_warning goes to standard error first.
// Ends at the duration, the number of changes, a stop request (the ending
// signals), a port failure or a write failure.
Outcome record_port(const platform::RecordOptions& options);

}  // namespace recorder
