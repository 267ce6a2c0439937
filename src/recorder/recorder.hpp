// velkora --record: the watched port's data, status and control registers
// sampled on an absolute schedule (or as fast as the port answers) for as long
// as it takes, into a value change dump with only the changes, optionally
// starting at a trigger edge with samples kept from before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_dump.hpp"
#include "common/config.hpp"

namespace recorder {

// --trigger=LINE:EDGE: an edge of one line's connector level.
struct Trigger {
  enum class Edge { Rise, Fall, Any };
  int line = 0;  // index in register_map::PORT_LINES
  Edge edge = Edge::Any;
  std::string text;  // as the file and the messages name it: "nACK:fall"
  int level(const capture::PortSample& s) const;
  bool fires(const capture::PortSample& before, const capture::PortSample& now) const;
};

// LINE is one of the nine lines' names (nSTROBE … nSELIN) or D0 … D7, in any
// letter case; EDGE is rise, fall or any. nullopt for anything else.
std::optional<Trigger> parse_trigger(std::string_view text);

// The message for a --trigger that parse_trigger refuses; "" for a good one or none.
std::string trigger_problem(std::string_view text);

struct Outcome {
  int status = 0;          // 0 done; 1 ended by a fault mid-run (file kept); 2 nothing recorded
  std::string message;     // the summary, or what went wrong (one line)
  bool to_stdout = false;  // the summary of a run whose file is not standard output
};

// On a running machine: records the port the program's arguments select.
// Ends at the duration, the number of changes, a stop request (the ending
// signals), a port failure or a write failure.
Outcome record_port(const platform::RecordOptions& options);

// How a stretch of nanoseconds reads in the progress and summary lines: "0:00:01.250".
std::string elapsed_text(std::uint64_t ns);
// A byte count: "512 B", "1.5 KiB", "12.0 MiB".
std::string size_text(std::uint64_t bytes);

}  // namespace recorder
