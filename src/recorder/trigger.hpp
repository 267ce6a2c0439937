// SPDX-License-Identifier: MIT
// --trigger=LINE:EDGE: the edge of one line's connector level that starts a recording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_dump.hpp"

namespace recorder {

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

// The start-up warning for a trigger on a control line of a ppdev port, whose
// control lines read back what this program wrote: another program's strobes
// never fire it. "" for any other trigger or port; base: the port's address, if known.
std::string trigger_warning(const Trigger& trigger, unsigned port, bool ppdev, std::uint16_t base);

}  // namespace recorder
