// SPDX-License-Identifier: MIT
// The trigger's line and edge, read from the command line and tested on samples.
#include "recorder/trigger.hpp"

#include "common/config.hpp"
#include "common/hex.hpp"
#include "common/register_map.hpp"

namespace recorder {

using capture::PortSample;

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

}  // namespace

int Trigger::level(const PortSample& s) const {
  return register_map::PORT_LINES[static_cast<std::size_t>(line)].level(s.data, s.status, s.control);
}

bool Trigger::fires(const PortSample& before, const PortSample& now) const {
  const int a = level(before), b = level(now);
  if (a == b) return false;
  return edge == Edge::Any || (edge == Edge::Rise) == (b == 1);
}

std::optional<Trigger> parse_trigger(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto index = register_map::find_line(text.substr(0, colon));
  if (!index) return std::nullopt;
  const std::string edge = lowered(text.substr(colon + 1));
  Trigger t;
  t.line = static_cast<int>(*index);
  const std::string name(register_map::PORT_LINES[*index].name);
  if (edge == "rise") t.edge = Trigger::Edge::Rise;
  else if (edge == "fall") t.edge = Trigger::Edge::Fall;
  else if (edge == "any") t.edge = Trigger::Edge::Any;
  else return std::nullopt;
  t.text = name + ":" + edge;
  return t;
}

std::string trigger_problem(std::string_view text) {
  if (text.empty() || parse_trigger(text)) return {};
  return "velkora: bad --trigger '" + platform::printable(text) +
         "': give LINE:EDGE, a line nSTROBE, nACK, BUSY, PE, SLCT, nAUTOFD, nERROR, nINIT, nSELIN or D0 ... D7 "
         "and an edge rise, fall or any";
}

std::string trigger_warning(const Trigger& trigger, unsigned port, bool ppdev, std::uint16_t base) {
  const auto line = static_cast<std::size_t>(trigger.line);
  if (!ppdev || line >= register_map::PORT_LINES.size() || register_map::PORT_LINES[line].reg != register_map::CONTROL)
    return {};
  const std::string n = std::to_string(port);
  return "velkora: LPT" + n + ": --trigger=" + trigger.text +
         " watches a control line, and through ppdev the control lines read back what this program wrote: "
         "another program's strobes cannot be seen; use the io: adapter, which reads the chip (--lpt" + n + "=io:0x" +
         (base != 0 ? hex::LONGINTTOHEX(base) : std::string("ADDR")) +
         "), or a trigger on a status line (nACK, BUSY, PE, SLCT, nERROR)";
}

}  // namespace recorder
